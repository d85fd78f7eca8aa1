#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

// taliron-gateway-sim with fresh keys, on a free port, in test mode.
class TLocalGateway {
public:
    // schemas: the folder of InitUpload.xsd and the JPK schemas; empty: data/xsd.
    TLocalGateway(const QString &keys, const QString &data, const QString &schemas = QString(),
                  bool makeKeys = true);
    ~TLocalGateway();
    static bool isBuilt();
    QString url() const { return url_; }
    QString keys() const { return keys_; }

    // A session of the metadata file meta (the encrypted part aes beside it)
    // up to a final status: the InitUploadSigned refusal (its Code and
    // Message) or the last Status answer. query: added to InitUploadSigned.
    QJsonObject send(const QString &meta, const QString &aes,
                     const QString &query = QStringLiteral("?enableValidateQualifiedSignature=false"));

private:
    QProcess proc_;
    QString url_, keys_;
};
