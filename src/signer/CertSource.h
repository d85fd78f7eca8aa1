#pragma once

#include "signer/CertInfo.h"
#include "signer/CertRefused.h"
#include "signer/OpenSslPtr.h"
#include "signer/TokenKey.h"

#include <QByteArray>
#include <QList>

#include <memory>

// A certificate with its private key, ready to sign: the key itself (from
// a file) or a key that stays on its token.
struct TSigningKey {
    TCertInfo info;
    signer::PkeyPtr key;
    std::shared_ptr<TTokenKey> token;
    signer::X509Ptr cert;
};

// Where signing certificates come from: PKCS#12 files, PKCS#11 tokens.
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
// The certificate's part of that check, for a key that cannot be read.
void checkCertificateFitForSigning(X509 *cert);
