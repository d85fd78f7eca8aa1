#pragma once

#include "InitUploadCheck.h"
#include "KnownTaxpayers.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class SchemaSet;

// What the gateway does once a session is finished: check and decrypt the
// parts, unzip the document, check it against its declaration and its
// schema, recognise a duplicate.
class SessionProcessor {
public:
    struct Result {
        int code = 0; // a status code: 200 or a rejection
        QString details;
        QString originalRef; // 407: the accepted session with the same document
        QByteArray document; // once unzipped and matching its declaration
        QString nip1, kodUrzedu;
    };

    // taxpayers: those authorization data are checked against (419).
    SessionProcessor(EVP_PKEY *gatewayKey, SchemaSet &schemas, KnownTaxpayers taxpayers = {});

    // partFiles: the stored blob of each part, in ordinal order.
    Result process(const UploadMetadata &meta, const QStringList &partFiles,
                   const std::function<QString(const QString &)> &acceptedRef) const;

    static QString description(int code);

private:
    Result validate(const UploadMetadata &meta, const QByteArray &document) const;
    // 0 when the authorization data pass; else the status code, why in *details.
    int checkAuthData(const QByteArray &plain, const QByteArray &document, QString *details) const;

    EVP_PKEY *key_;
    SchemaSet &schemas_;
    KnownTaxpayers taxpayers_;
};
