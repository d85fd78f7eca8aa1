/*
 * Reads from an X.509 certificate the details a chooser lists and joins some of them into its
 * one-line answer.
 */
#include "signer/CertInfo.h"

#include <openssl/asn1.h>

using namespace signer;

namespace {

QString displayName(const X509_NAME *name) {
    const QByteArray cn = nameEntry(name, NID_commonName);
    return QString::fromUtf8(cn.isEmpty() ? nameText(name) : cn);
}

// The answer's fields are split at "#".
QString field(QString text) {
    return text.replace(QLatin1Char('#'), QLatin1Char(' '));
}

} // namespace

QString TCertInfo::answer() const {
    // The thumbprint is hex and cannot hold the separator. The names can, so field() turns "A#B"
    // into "A B" and the answer keeps exactly two separators.
    return QString::fromLatin1(thumbprint) + QLatin1Char('#') + field(subject) + QLatin1Char('#') +
           field(issuer) + QStringLiteral(", ważny do ") + notAfter.toString(QStringLiteral("yyyy-MM-dd"));
}

TCertInfo describeCertificate(X509 *cert, const QString &location, const QString &label) {
    TCertInfo info;
    info.location = location;
    info.label = label;
    // TCertInfo starts out locked; with the certificate at hand its details are known. token stays
    // empty here.
    info.locked = false;
    info.thumbprint = thumbprintOf(cert);
    info.subject = displayName(X509_get_subject_name(cert));
    info.issuer = displayName(X509_get_issuer_name(cert));
    info.serial = QString::fromLatin1(serialText(cert));
    info.notBefore = timeOf(X509_get0_notBefore(cert));
    info.notAfter = timeOf(X509_get0_notAfter(cert));
    return info;
}
