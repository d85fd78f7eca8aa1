/*
 * Sets up a SoftHSM token in a folder of the caller's choice and fills it with an RSA key and a
 * certificate. The constructor writes the configuration and points SOFTHSM2_CONF at it, which must
 * come first because both softhsm2-util and the module find their token folder that way. create()
 * then initialises a token with the tool, and put() finds it again by label and stores objects
 * through PKCS#11. The destructor restores the variable, so the object must outlive the use of its
 * token.
 */
#include "SoftToken.h"

#include "SignerTestSupport.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>

#include <p11-kit/p11-kit.h>
#include <p11-kit/pkcs11.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <vector>

namespace {

// Yields the number as big-endian bytes without leading zeros, the form PKCS#11 uses for big
// integers. The result is empty when the key has no such parameter, as with an EC key.
QByteArray bnParam(EVP_PKEY *key, const char *name) {
    BIGNUM *bn = nullptr;
    if (!EVP_PKEY_get_bn_param(key, name, &bn))
        return {};
    QByteArray out(BN_num_bytes(bn), '\0');
    BN_bn2bin(bn, reinterpret_cast<unsigned char *>(out.data()));
    BN_free(bn);
    return out;
}

// With buf null, i2d_X509 allocates the output itself; the bytes are copied and the buffer goes
// back through OPENSSL_free.
QByteArray der(X509 *cert) {
    unsigned char *buf = nullptr;
    const int len = i2d_X509(cert, &buf);
    QByteArray out(reinterpret_cast<const char *>(buf), len);
    OPENSSL_free(buf);
    return out;
}

QByteArray nameDer(const X509_NAME *name) {
    unsigned char *buf = nullptr;
    const int len = i2d_X509_NAME(name, &buf);
    QByteArray out(reinterpret_cast<const char *>(buf), len);
    OPENSSL_free(buf);
    return out;
}

// Borrows the array's memory, so value must outlive the call that uses the attribute. That is why
// put() keeps each array in a named variable.
CK_ATTRIBUTE attr(CK_ATTRIBUTE_TYPE type, const QByteArray &value) {
    return CK_ATTRIBUTE{type, const_cast<char *>(value.constData()), CK_ULONG(value.size())};
}

// Passes the object's own bytes, which suits plain PKCS#11 scalars. Byte arrays must be const
// where attr is called: a non-const QByteArray would match this template better and hand over its
// internals instead of its data.
template <class T> CK_ATTRIBUTE attr(CK_ATTRIBUTE_TYPE type, T &value) {
    return CK_ATTRIBUTE{type, &value, sizeof value};
}

} // namespace

QString TSoftToken::modulePath() {
    for (const char *p :
         {"/usr/lib/softhsm/libsofthsm2.so", "/usr/lib/x86_64-linux-gnu/softhsm/libsofthsm2.so"})
        if (QFileInfo::exists(QString::fromLatin1(p)))
            return QString::fromLatin1(p);
    return QString();
}

// An empty string means that both the module and the tool were found; otherwise it is the reason
// to show.
QString TSoftToken::missing() {
    if (modulePath().isEmpty() || QStandardPaths::findExecutable(QStringLiteral("softhsm2-util")).isEmpty())
        return QStringLiteral("softhsm2 is not installed (scripts/install-deps.sh installs it)");
    return QString();
}

TSoftToken::TSoftToken(const QString &dir) {
    const QString tokens = dir + QStringLiteral("/tokens");
    QDir().mkpath(tokens);
    conf_ = dir + QStringLiteral("/softhsm2.conf");
    writeFile(conf_, "directories.tokendir = " + tokens.toUtf8() +
                         "\nobjectstore.backend = file\nlog.level = ERROR\n");
    // An unset variable and an empty one both read as empty here, and the destructor unsets it in
    // either case.
    previous_ = qgetenv("SOFTHSM2_CONF");
    qputenv("SOFTHSM2_CONF", conf_.toUtf8());
}

TSoftToken::~TSoftToken() {
    if (previous_.isEmpty())
        qunsetenv("SOFTHSM2_CONF");
    else
        qputenv("SOFTHSM2_CONF", previous_);
}

// --free picks a slot without a token, so further calls add more tokens to the same folder.
bool TSoftToken::create(const QString &label, const QByteArray &pin) {
    QByteArray err;
    const int rc = run(QStringLiteral("softhsm2-util"),
                       {QStringLiteral("--init-token"), QStringLiteral("--free"), QStringLiteral("--label"),
                        label, QStringLiteral("--pin"), QString::fromUtf8(pin), QStringLiteral("--so-pin"),
                        QStringLiteral("12345678")},
                       nullptr, &err);
    return rc == 0;
}

// A null key or cert skips that object, so a token can hold one without the other. Both objects
// get the same id, by which programs match a certificate to its private key. The key must be RSA.
// False also covers a label that no token has.
bool TSoftToken::put(const QString &label, const QByteArray &pin, const QByteArray &id, EVP_PKEY *key,
                     X509 *cert) {
    CK_FUNCTION_LIST *fn = p11_kit_module_load(QFile::encodeName(modulePath()).constData(), 0);
    if (!fn || p11_kit_module_initialize(fn) != CKR_OK)
        return false;
    bool ok = false;
    CK_ULONG n = 0;
    // The first call, without a buffer, asks for the count; the second fills the list. CK_TRUE
    // limits both to slots that hold a token.
    fn->C_GetSlotList(CK_TRUE, nullptr, &n);
    std::vector<CK_SLOT_ID> present(n);
    fn->C_GetSlotList(CK_TRUE, present.data(), &n);
    for (CK_ULONG i = 0; i < n && !ok; ++i) {
        CK_TOKEN_INFO info{};
        fn->C_GetTokenInfo(present[i], &info);
        // The label field has a fixed 32 bytes, padded with blanks and without a terminating zero:
        // "signer" is followed by 26 blanks. Hence the explicit size and the trim.
        const QString l =
            QString::fromUtf8(reinterpret_cast<const char *>(info.label), sizeof info.label).trimmed();
        if (l != label)
            continue;
        CK_SESSION_HANDLE s = 0;
        // Token objects can be created just in a read-write session.
        if (fn->C_OpenSession(present[i], CKF_SERIAL_SESSION | CKF_RW_SESSION, nullptr, nullptr, &s) !=
            CKR_OK)
            break;
        // The user must be logged in before a private object can be created.
        ok = fn->C_Login(s, CKU_USER, reinterpret_cast<CK_UTF8CHAR *>(const_cast<char *>(pin.constData())),
                         CK_ULONG(pin.size())) == CKR_OK;
        CK_BBOOL yes = CK_TRUE;
        CK_OBJECT_HANDLE h = 0;
        if (ok && key) {
            CK_OBJECT_CLASS cls = CKO_PRIVATE_KEY;
            CK_KEY_TYPE type = CKK_RSA;
            const QByteArray nn = bnParam(key, OSSL_PKEY_PARAM_RSA_N),
                             e = bnParam(key, OSSL_PKEY_PARAM_RSA_E), d = bnParam(key, OSSL_PKEY_PARAM_RSA_D),
                             p = bnParam(key, OSSL_PKEY_PARAM_RSA_FACTOR1),
                             q = bnParam(key, OSSL_PKEY_PARAM_RSA_FACTOR2),
                             dp = bnParam(key, OSSL_PKEY_PARAM_RSA_EXPONENT1),
                             dq = bnParam(key, OSSL_PKEY_PARAM_RSA_EXPONENT2),
                             qi = bnParam(key, OSSL_PKEY_PARAM_RSA_COEFFICIENT1);
            // CKA_TOKEN makes the key outlast the session; without it the key would vanish at
            // C_CloseSession. CKA_SENSITIVE stops the token from revealing the private values in
            // plain form.
            CK_ATTRIBUTE t[] = {attr(CKA_CLASS, cls),
                                attr(CKA_KEY_TYPE, type),
                                attr(CKA_TOKEN, yes),
                                attr(CKA_PRIVATE, yes),
                                attr(CKA_SENSITIVE, yes),
                                attr(CKA_SIGN, yes),
                                attr(CKA_ID, id),
                                attr(CKA_MODULUS, nn),
                                attr(CKA_PUBLIC_EXPONENT, e),
                                attr(CKA_PRIVATE_EXPONENT, d),
                                attr(CKA_PRIME_1, p),
                                attr(CKA_PRIME_2, q),
                                attr(CKA_EXPONENT_1, dp),
                                attr(CKA_EXPONENT_2, dq),
                                attr(CKA_COEFFICIENT, qi)};
            ok = fn->C_CreateObject(s, t, sizeof t / sizeof t[0], &h) == CKR_OK;
        }
        if (ok && cert) {
            CK_OBJECT_CLASS cls = CKO_CERTIFICATE;
            CK_CERTIFICATE_TYPE type = CKC_X_509;
            // Not private, so the certificate can be found before login.
            CK_BBOOL no = CK_FALSE;
            const QByteArray value = der(cert), subject = nameDer(X509_get_subject_name(cert));
            CK_ATTRIBUTE t[] = {attr(CKA_CLASS, cls),      attr(CKA_CERTIFICATE_TYPE, type),
                                attr(CKA_TOKEN, yes),      attr(CKA_PRIVATE, no),
                                attr(CKA_ID, id),          attr(CKA_VALUE, value),
                                attr(CKA_SUBJECT, subject)};
            ok = fn->C_CreateObject(s, t, sizeof t / sizeof t[0], &h) == CKR_OK;
        }
        fn->C_Logout(s);
        fn->C_CloseSession(s);
    }
    // Finalize pairs with initialize and release with load, so they run in reverse order.
    p11_kit_module_finalize(fn);
    p11_kit_module_release(fn);
    return ok;
}
