/*
 * Declares OpenSSL helpers for hashing, random values, certificates, keys and decryption, plus
 * smart pointers that free OpenSSL objects by type. Null, nullopt or an empty result reports
 * failure, so callers test it before use; randomBytes() and randomHex() throw instead.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <optional>

namespace crypto {

// One deleter type for several OpenSSL types: overload resolution picks the matching free
// function, so a unique_ptr needs no deleter object passed in.
struct Free {
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
    void operator()(EVP_PKEY_CTX *p) const { EVP_PKEY_CTX_free(p); }
    void operator()(EVP_CIPHER_CTX *p) const { EVP_CIPHER_CTX_free(p); }
    void operator()(X509 *p) const { X509_free(p); }
    void operator()(X509_STORE *p) const { X509_STORE_free(p); }
    void operator()(X509_STORE_CTX *p) const { X509_STORE_CTX_free(p); }
    // Frees the certificates as well as the stack, so an X509StackPtr must be the owner of its
    // elements.
    void operator()(STACK_OF(X509) * p) const { sk_X509_pop_free(p, X509_free); }
    void operator()(BIO *p) const { BIO_free_all(p); }
    void operator()(BIGNUM *p) const { BN_free(p); }
};
using PKeyPtr = std::unique_ptr<EVP_PKEY, Free>;
using X509Ptr = std::unique_ptr<X509, Free>;
using X509StackPtr = std::unique_ptr<STACK_OF(X509), Free>;

QByteArray digest(const EVP_MD *md, const QByteArray &data);
inline QByteArray sha256(const QByteArray &data) {
    return digest(EVP_sha256(), data);
}
inline QByteArray md5(const QByteArray &data) {
    return digest(EVP_md5(), data);
}
QByteArray randomBytes(int n);
QString randomHex(int bytes);

// Strict Base64 (standard alphabet, padded); nullopt on any other text.
std::optional<QByteArray> fromBase64(const QString &text);

PKeyPtr readPrivateKey(const QString &pemFile);
X509Ptr readCertificate(const QString &pemFile);
X509Ptr certificateFromDer(const QByteArray &der);
QByteArray certificateDer(X509 *cert);
QList<X509 *> readCertificates(const QString &pemFile); // caller frees

std::optional<QByteArray> rsaDecryptPkcs1(EVP_PKEY *key, const QByteArray &data);
std::optional<QByteArray> aes256CbcDecrypt(const QByteArray &key, const QByteArray &iv,
                                           const QByteArray &data);

} // namespace crypto
