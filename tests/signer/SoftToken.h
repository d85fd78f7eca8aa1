#pragma once

#include <QByteArray>
#include <QString>

#include <openssl/evp.h>
#include <openssl/x509.h>

// SoftHSM tokens made for a test: a configuration and token folder of the
// test's own (SOFTHSM2_CONF), tokens initialised with softhsm2-util, keys
// and certificates written through the module's PKCS#11 interface.
class TSoftToken {
public:
    // The SoftHSM module, or empty when softhsm2 is not installed.
    static QString modulePath();
    // Why tokens cannot be made here; empty when they can.
    static QString missing();

    // A token folder inside dir; SOFTHSM2_CONF points at it until the
    // object goes.
    explicit TSoftToken(const QString &dir);
    ~TSoftToken();

    // A new token with this label and user PIN; false when softhsm2-util failed.
    bool create(const QString &label, const QByteArray &pin);
    // Writes a private key and/or a certificate under one CKA_ID.
    bool put(const QString &label, const QByteArray &pin, const QByteArray &id, EVP_PKEY *key, X509 *cert);

private:
    QString conf_;
    QByteArray previous_;
};
