#pragma once

#include "common/Error.h"
#include "signer/CertSource.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// An enveloped XAdES-BES signature over a whole XML document: RSA-SHA256,
// SHA-256 digests, inclusive C14N; the certificate in KeyInfo, and
// SigningTime and SigningCertificate (digest, issuer, serial) in the
// SignedProperties that SignedInfo references by Id.
class TXadesSigner {
public:
    // Why a document could not be signed; input() tells a document that is
    // not XML from a failure of the signing itself.
    class Error : public TError {
    public:
        Error(const std::string &what, bool input) : TError(what, input ? Kind::Refusal : Kind::Failure) {}
        bool input() const { return refused(); }
    };

    // The signed document as bytes, declared "utf-8". Checks its own
    // signature before it returns. Throws Error, and ECertRefused when a
    // token refuses to sign.
    static QByteArray sign(const QByteArray &xml, const TSigningKey &key, const QDateTime &signingTime);

    // Verifies an enveloped signature made by sign() with the certificate
    // in its KeyInfo (no trust decision: that is the gateway's). For the
    // self-check and for tests.
    static bool verify(const QByteArray &signedXml);
};
