/*
 * Wraps OpenSSL calls so that callers get Qt values: buffers OpenSSL allocates are copied into a
 * QByteArray and freed on the spot. Where a lookup or conversion fails the result is empty or
 * null, so callers have to check for that; randomBytes throws instead, because its zero-filled
 * buffer must not pass for a key or IV.
 */
#include "signer/OpenSslPtr.h"

#include "common/Error.h"
#include <openssl/asn1.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace signer {

QByteArray digest(const EVP_MD *md, const QByteArray &data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!EVP_Digest(data.constData(), size_t(data.size()), out, &len, md, nullptr))
        return {};
    return QByteArray(reinterpret_cast<const char *>(out), int(len));
}

QByteArray base64(const QByteArray &data) {
    return data.toBase64();
}

QByteArray derOf(X509 *cert) {
    unsigned char *buf = nullptr;
    // With buf null, OpenSSL allocates the output itself, hence the OPENSSL_free below.
    const int len = i2d_X509(cert, &buf);
    if (len <= 0)
        return {};
    QByteArray der(reinterpret_cast<const char *>(buf), len);
    OPENSSL_free(buf);
    return der;
}

QByteArray thumbprintOf(X509 *cert) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!X509_digest(cert, EVP_sha1(), md, &len))
        return {};
    return QByteArray(reinterpret_cast<const char *>(md), int(len)).toHex().toUpper();
}

QByteArray nameText(const X509_NAME *name) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    // Dropping ESC_MSB keeps bytes above 127 as they are instead of as backslash escapes.
    if (!bio || X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0)
        return {};
    char *data = nullptr;
    // data points into the BIO's own memory, so it is copied before bio goes.
    const long len = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, int(len));
}

QByteArray nameEntry(const X509_NAME *name, int nid) {
    // Starting at -1 searches from the first entry; if the attribute occurs more than once, the
    // first is taken.
    const int i = X509_NAME_get_index_by_NID(name, nid, -1);
    if (i < 0)
        return {};
    const ASN1_STRING *s = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, i));
    unsigned char *utf8 = nullptr;
    const int len = ASN1_STRING_to_UTF8(&utf8, s);
    if (len < 0)
        return {};
    QByteArray out(reinterpret_cast<const char *>(utf8), len);
    OPENSSL_free(utf8);
    return out;
}

QByteArray serialText(X509 *cert) {
    std::unique_ptr<BIGNUM, OsslFree<BN_free>> bn(ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr));
    if (!bn)
        return {};
    char *dec = BN_bn2dec(bn.get());
    if (!dec)
        return {};
    QByteArray out(dec);
    OPENSSL_free(dec);
    return out;
}

QDateTime timeOf(const ASN1_TIME *t) {
    struct tm tm {};
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1)
        return {};
    // tm counts years from 1900 and months from 0: 124 and 2 stand for March 2024.
    return QDateTime(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
                     QTime(tm.tm_hour, tm.tm_min, tm.tm_sec), Qt::UTC);
}

QByteArray randomBytes(int n) {
    QByteArray out(n, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), n) != 1)
        throw TError("no random bytes");
    return out;
}

// Works through constData because data() would detach a shared array and clean the new copy
// instead.
void wipe(QByteArray &secret) {
    // In place: copies that share the buffer hold the same secret.
    if (!secret.isEmpty())
        OPENSSL_cleanse(const_cast<char *>(secret.constData()), size_t(secret.size()));
    secret.clear();
}

} // namespace signer
