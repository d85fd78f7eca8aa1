#pragma once

#include "Crypto.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The official receipt: a Potwierdzenie (no namespace) inside a ds:Object of
// an enveloping XAdES-BES signature made with the gateway's key.
class UpoWriter {
public:
    struct Fields {
        QString referenceNumber;
        QString documentSha256; // Base64, as declared and checked
        QString receivedSha256; // Base64 of the metadata as received
        QString structureName;  // the schema's file name
        QDateTime received;
        QString nip1;
        QString kodUrzedu; // empty: the header has none (JPK_VAT(3))
        QString systemCode, schemaVersion, formCode;
    };

    UpoWriter(EVP_PKEY *key, X509 *cert);
    // Empty on failure (with the reason in *why).
    QByteArray write(const Fields &f, QString *why) const;

    static QString dateTimeText(const QDateTime &t);

private:
    EVP_PKEY *key_;
    X509 *cert_;
};
