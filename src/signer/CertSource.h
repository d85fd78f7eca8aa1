#pragma once

#include "signer/CertInfo.h"
#include "signer/CertRefused.h"
#include "signer/OpenSslPtr.h"

#include <QByteArray>
#include <QList>

// A certificate with its private key, ready to sign.
struct TSigningKey {
    TCertInfo info;
    signer::PkeyPtr key;
    signer::X509Ptr cert;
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

// Refuses a certificate and key that cannot make the gateway's signature:
// no RSA key, a key that does not belong to the certificate, or a key usage
// without digital signature or non-repudiation.
void checkFitForSigning(X509 *cert, EVP_PKEY *key);
