/*
 * Joins the file and token sources into one list and opens a certificate through the source that
 * its location points to.
 */
#include "signer/CertSources.h"

TCertSources::TCertSources(TPkcs12Source files, const QString &extraModule)
    : files_(std::move(files)), tokens_(extraModule) {}

QList<TCertInfo> TCertSources::certificates() const {
    return files_.certificates() + tokens_.certificates();
}

TSigningKey TCertSources::open(const TCertInfo &cert, const QByteArray &secret) const {
    if (TPkcs11Source::isTokenLocation(cert.location))
        return tokens_.open(cert, secret);
    return files_.open(cert, secret);
}
