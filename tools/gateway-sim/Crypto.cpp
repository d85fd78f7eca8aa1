/*
 * Wraps the OpenSSL calls for hashing, random values, PEM and DER input and RSA and AES
 * decryption, with Qt byte arrays in and out. Contexts and BIOs are held in unique_ptr with the
 * Free deleter, so an early return releases them. Failure comes back as an empty array, a null
 * pointer or nullopt, while randomBytes() throws.
 */
#include "Crypto.h"

#include <QFile>
#include <QRegularExpression>

#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

namespace crypto {

QByteArray digest(const EVP_MD *md, const QByteArray &data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(data.constData(), size_t(data.size()), out, &len, md, nullptr) != 1)
        return {};
    return QByteArray(reinterpret_cast<const char *>(out), int(len));
}

QByteArray randomBytes(int n) {
    QByteArray out(n, '\0');
    // Throwing keeps a caller from using the zero-filled buffer as if it were random.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), n) != 1)
        throw std::runtime_error("RAND_bytes failed");
    return out;
}

QString randomHex(int bytes) {
    return QString::fromLatin1(randomBytes(bytes).toHex());
}

std::optional<QByteArray> fromBase64(const QString &text) {
    // Only whole groups of four pass, so TWE= is accepted and TWE is not. Empty text passes too
    // and gives an empty array, which is not nullopt.
    static const QRegularExpression re(
        QStringLiteral("^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$"));
    if (!re.match(text).hasMatch())
        return std::nullopt;
    auto r = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!r)
        return std::nullopt;
    return r.decoded;
}

static QByteArray readFile(const QString &path) {
    QFile f(path);
    // A file that cannot be opened looks the same as an empty one; the PEM readers then find no
    // block and return nothing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The BIO reads from data without copying it, so callers keep the array in a local declared before
// the BIO, which therefore outlives it.
static std::unique_ptr<BIO, Free> memBio(const QByteArray &data) {
    return std::unique_ptr<BIO, Free>(BIO_new_mem_buf(data.constData(), int(data.size())));
}

PKeyPtr readPrivateKey(const QString &pemFile) {
    const QByteArray pem = readFile(pemFile);
    auto bio = memBio(pem);
    return PKeyPtr(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

X509Ptr readCertificate(const QString &pemFile) {
    const QByteArray pem = readFile(pemFile);
    auto bio = memBio(pem);
    return X509Ptr(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

QList<X509 *> readCertificates(const QString &pemFile) {
    QList<X509 *> out;
    const QByteArray pem = readFile(pemFile);
    auto bio = memBio(pem);
    // Stops at the end of the file or at the first certificate that cannot be read; those read
    // before it are kept.
    while (bio) {
        X509 *cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
        if (!cert)
            break;
        out.append(cert);
    }
    return out;
}

X509Ptr certificateFromDer(const QByteArray &der) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(der.constData());
    X509 *cert = d2i_X509(nullptr, &p, long(der.size()));
    // d2i_X509 moves p past what it parsed: with 98 bytes parsed out of 100, p stops 2 short of
    // the end and the input is refused.
    if (cert && p != reinterpret_cast<const unsigned char *>(der.constData()) + der.size()) {
        X509_free(cert); // trailing bytes
        return nullptr;
    }
    return X509Ptr(cert);
}

QByteArray certificateDer(X509 *cert) {
    // With buf null, i2d_X509 allocates the buffer itself, hence OPENSSL_free after the copy.
    unsigned char *buf = nullptr;
    const int len = i2d_X509(cert, &buf);
    if (len <= 0)
        return {};
    QByteArray out(reinterpret_cast<const char *>(buf), len);
    OPENSSL_free(buf);
    return out;
}

std::optional<QByteArray> rsaDecryptPkcs1(EVP_PKEY *key, const QByteArray &data) {
    std::unique_ptr<EVP_PKEY_CTX, Free> ctx(EVP_PKEY_CTX_new(key, nullptr));
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1)
        return std::nullopt;
    const auto *in = reinterpret_cast<const unsigned char *>(data.constData());
    size_t outLen = 0;
    // Asks only for the buffer size, an upper bound such as 256 for a 2048-bit key. The second
    // call sets the true length, say 32, and out is cut to it.
    if (EVP_PKEY_decrypt(ctx.get(), nullptr, &outLen, in, size_t(data.size())) != 1)
        return std::nullopt;
    QByteArray out(int(outLen), '\0');
    if (EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &outLen, in,
                         size_t(data.size())) != 1)
        return std::nullopt;
    out.resize(int(outLen));
    return out;
}

std::optional<QByteArray> aes256CbcDecrypt(const QByteArray &key, const QByteArray &iv,
                                           const QByteArray &data) {
    if (key.size() != 32 || iv.size() != 16 || data.isEmpty() || data.size() % 16 != 0)
        return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, Free> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr,
                                   reinterpret_cast<const unsigned char *>(key.constData()),
                                   reinterpret_cast<const unsigned char *>(iv.constData())) != 1)
        return std::nullopt;
    QByteArray out(data.size() + 16, '\0');
    int len1 = 0, len2 = 0;
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    // Update holds the last block back until Final has checked its padding: 48 bytes with 5 of
    // padding give 32 here and 11 from Final, 43 in all.
    if (EVP_DecryptUpdate(ctx.get(), o, &len1, reinterpret_cast<const unsigned char *>(data.constData()),
                          int(data.size())) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), o + len1, &len2) != 1)
        return std::nullopt;
    out.resize(len1 + len2);
    return out;
}

} // namespace crypto
