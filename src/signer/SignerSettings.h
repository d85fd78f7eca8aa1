#pragma once

#include <QString>

// Where the library finds its program folder and what the settings name.
// Read afresh on every call: the library keeps nothing between loads.
class TSignerSettings {
public:
    // $TALIRON_HOME when set, else the folder of this library file; then
    // ini/taliron.ini there, then the environment's overrides. Installed,
    // the user's settings over those for every user (common/FolderLayout.h).
    static TSignerSettings load();

    QString programFolder;    // ends with "/"; installed: the user's data folder
    QString caBundle;         // PEM CA bundle trusted besides the system's; empty: none
    QString certStore;        // folder of PKCS#12 signing certificates
    QString certFile;         // PKCS#12 file chosen without a dialog; empty: none
    QString certPasswordFile; // file holding that file's password
    QString pkcs11Module;     // PKCS#11 module besides those p11-kit knows; empty: none
    QString pkcs11Token;      // label of the token chosen without a dialog; empty: none
    QString pkcs11PinFile;    // file holding that token's PIN
    bool tokenFirst = false;  // the environment names the token, the file a PKCS#12 file
    // Limits of a request in seconds ([Bramka] LimitCzasu, LimitPrzestoju,
    // LimitCzasuWysylki; TALIRON_HTTP_TIMEOUT, TALIRON_HTTP_STALL,
    // TALIRON_HTTP_UPLOAD_TIMEOUT): in all, without a byte, an upload in all.
    int requestTimeout = 0;
    int stallTimeout = 0;
    int uploadTimeout = 0;

    // A relative path against the program folder; empty stays empty.
    QString resolve(const QString &path) const;
};
