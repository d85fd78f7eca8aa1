#pragma once

#include "signer/OpenSslPtr.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The gateway's public key from its key file: a PEM or DER certificate
// (what the Ministry publishes) or a bare PEM or DER public key.
class TEncryptionKey {
public:
    static constexpr int kMinBits = 2048;

    // Reads the file; isUsable() tells whether it is an RSA key of at least
    // kMinBits, problem() says why not (Polish, for the user).
    explicit TEncryptionKey(const QString &path);

    bool isUsable() const { return key_ && problem_.isEmpty(); }
    QString problem() const { return problem_; }
    // The certificate's end of validity; invalid for a bare key.
    QDateTime notAfter() const { return notAfter_; }
    bool hasExpired(const QDateTime &now) const { return notAfter_.isValid() && notAfter_ < now; }

    // RSAES-PKCS#1 v1.5 of data; throws std::runtime_error.
    QByteArray encrypt(const QByteArray &data) const;

    // Tells the user once per run of the program that the certificate has
    // expired, where to get the current one and which file to replace.
    void reportIfExpired(const QDateTime &now) const;

private:
    QString path_;
    signer::PkeyPtr key_;
    QDateTime notAfter_;
    QString problem_;
};
