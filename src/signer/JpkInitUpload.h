#pragma once

#include <QString>

// Stage one of a send, after the zip: encrypts the zip for the gateway and
// writes the InitUpload document that describes it.
class TJpkInitUpload {
public:
    struct Files {
        QString folder;   // holds all of them
        QString jpkName;  // the JPK file, as named inside the zip
        QString metaName; // InitUpload document to write
        QString zipName;  // the zip to encrypt
        QString aesName;  // encrypted zip to write
        QString keyPath;  // the gateway's certificate or public key
        // A DaneAutoryzujace document to go, encrypted, into AuthData;
        // empty: none (the metadata is then signed).
        QByteArray authData;
    };

    // A VantelInitUploadStatus. Both outputs appear whole or not at all.
    static int run(const Files &files);

    // The gateway's rule for the names it is told: letters, digits, "_",
    // "." and "-", 5 to 55 of them.
    static bool isGatewayFileName(const QString &name);
};
