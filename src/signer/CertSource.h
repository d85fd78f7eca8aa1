#pragma once

#include "signer/OpenSslPtr.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <exception>

// A signing certificate as a chooser lists it. No secret in here.
struct TCertInfo {
    QString location;      // where its source finds it (for a file source: the path)
    QString label;         // what to show while it is locked (the file name)
    bool locked = true;    // its details are known only after the password
    QByteArray thumbprint; // SHA-1 of the certificate, upper-case hex; empty while locked
    QString subject;       // the subject's common name, else the whole name
    QString issuer;        // likewise for the issuer
    QString serial;        // decimal
    QDateTime notBefore, notAfter;

    bool hasExpired(const QDateTime &now) const { return notAfter.isValid() && notAfter < now; }
    // "thumbprint#subject#issuer, ważny do YYYY-MM-DD": the chooser's answer.
    QString answer() const;
};

// A certificate with its private key, ready to sign.
struct TSigningKey {
    TCertInfo info;
    signer::PkeyPtr key;
    signer::X509Ptr cert;
};

// Why a certificate cannot be used, in words for the user.
class ECertRefused : public std::exception {
public:
    explicit ECertRefused(const QString &why) : why_(why) {}
    const QString &why() const { return why_; }
    const char *what() const noexcept override { return "certificate refused"; }

private:
    QString why_;
};

// Where signing certificates come from: PKCS#12 files now, a PKCS#11
// token later.
class TCertSource {
public:
    virtual ~TCertSource() = default;
    // Everything this source offers, in a stable order.
    virtual QList<TCertInfo> certificates() const = 0;
    // The key of one of them, unlocked by secret (a password, a PIN).
    // Throws ECertRefused: wrong secret, no private key, a key not fit for
    // signing.
    virtual TSigningKey open(const TCertInfo &cert, const QByteArray &secret) const = 0;
};

// The details of a certificate, read from it.
TCertInfo describeCertificate(X509 *cert, const QString &location, const QString &label);

// Refuses a certificate and key that cannot make the gateway's signature:
// no RSA key, a key that does not belong to the certificate, or a key usage
// without digital signature or non-repudiation.
void checkFitForSigning(X509 *cert, EVP_PKEY *key);
