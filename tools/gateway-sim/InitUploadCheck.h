#pragma once

#include "Crypto.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class SchemaSet;

// What a valid InitUpload declares.
struct UploadMetadata {
    struct Part {
        int ordinal = 0;
        QString fileName;
        qint64 length = 0;
        QString md5; // Base64, as declared
    };
    QString documentType;
    QString systemCode, schemaVersion, formCode;
    QString fileName;
    qint64 length = 0;
    QString sha256; // Base64, as declared
    QString encryptionKey, iv;
    QString authData;  // empty when the metadata is signed
    QList<Part> parts; // by ordinal number
};

// The checks of InitUploadSigned, in the gateway's order; the first failure
// is the answer.
class InitUploadCheck {
public:
    struct Result {
        int code = 0; // 0: accepted
        QString message;
        QStringList errors;
        UploadMetadata meta;
        QString signer; // subject of the signing certificate, for the log
    };

    // Trusted CA certificates decide whether a signature counts as qualified.
    InitUploadCheck(SchemaSet &schemas, const QList<QByteArray> &trustedDer);

    // verifyQualified: refuse signatures not issued under a trusted CA (135).
    // acceptedRef: the reference number of an accepted document with that
    // SHA-256 (Base64), or empty.
    Result run(const QByteArray &body, bool verifyQualified,
               const std::function<QString(const QString &)> &acceptedRef) const;

    static QString messageFor(int code);

private:
    SchemaSet &schemas_;
    QList<QByteArray> trusted_;
};
