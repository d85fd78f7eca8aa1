#pragma once

// Owners of the OpenSSL objects the library handles.

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <QByteArray>
#include <QDateTime>

#include <memory>

namespace signer {

inline void freeX509Stack(STACK_OF(X509) * s) {
    sk_X509_pop_free(s, X509_free);
}

template <auto Free> struct OsslFree {
    template <class T> void operator()(T *p) const { Free(p); }
};

using BioPtr = std::unique_ptr<BIO, OsslFree<BIO_free_all>>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, OsslFree<EVP_PKEY_free>>;
using X509Ptr = std::unique_ptr<X509, OsslFree<X509_free>>;
using X509StackPtr = std::unique_ptr<STACK_OF(X509), OsslFree<freeX509Stack>>;
using Pkcs12Ptr = std::unique_ptr<PKCS12, OsslFree<PKCS12_free>>;
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, OsslFree<EVP_CIPHER_CTX_free>>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, OsslFree<EVP_MD_CTX_free>>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, OsslFree<EVP_PKEY_CTX_free>>;

// Digest of some bytes; empty when OpenSSL fails.
QByteArray digest(const EVP_MD *md, const QByteArray &data);
// Standard Base64 with "=" padding, no line breaks.
QByteArray base64(const QByteArray &data);
// A certificate's DER bytes.
QByteArray derOf(X509 *cert);
// SHA-1 of the DER bytes in upper-case hexadecimal: the thumbprint.
QByteArray thumbprintOf(X509 *cert);
// A name in RFC 4514 form with its letters kept as UTF-8.
QByteArray nameText(const X509_NAME *name);
// The value of one attribute of a name (CN, O...), or empty.
QByteArray nameEntry(const X509_NAME *name, int nid);
// Decimal serial number.
QByteArray serialText(X509 *cert);
// A certificate time in UTC; null when there is none or it does not read.
QDateTime timeOf(const ASN1_TIME *t);
// Random bytes from OpenSSL's generator; throws TError when it fails.
QByteArray randomBytes(int n);
// Overwrites the bytes before they are freed.
void wipe(QByteArray &secret);

} // namespace signer
