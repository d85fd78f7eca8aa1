/*
 * Creates a complete set of test keys in a folder: a self-signed CA and the gateway, signer and
 * TLS certificates it issues. make builds the whole set in memory and starts writing only when
 * each piece exists, and it refuses a folder that already has one of the files. The CA's private
 * key is never written, so no more certificates can be issued under that CA once make returns.
 */
#include "KeyMaker.h"

#include "Crypto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

namespace {
struct Entry {
    const char *field;
    QString value;
};

crypto::PKeyPtr newRsaKey() {
    return crypto::PKeyPtr(EVP_RSA_gen(2048));
}

// With a null issuer and issuerKey the certificate is self-signed: its own name and key take the
// issuer's place. Returns null if an extension can't be built or signing fails.
crypto::X509Ptr newCertificate(EVP_PKEY *key, const QList<Entry> &subject, X509 *issuer, EVP_PKEY *issuerKey,
                               int days, const QList<std::pair<int, const char *>> &extensions) {
    crypto::X509Ptr cert(X509_new());
    // The field counts from zero, so 2 means X.509 version 3, the one that allows extensions.
    X509_set_version(cert.get(), 2);
    // Positive 127-bit serials, unique enough without bookkeeping.
    QByteArray serial = crypto::randomBytes(16);
    // 0xC5 becomes 0x45, for example; with the top bit clear, the encoded integer needs no extra
    // leading zero byte.
    serial[0] = char(serial[0] & 0x7f);
    std::unique_ptr<BIGNUM, crypto::Free> bn(
        BN_bin2bn(reinterpret_cast<const unsigned char *>(serial.constData()), int(serial.size()), nullptr));
    BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(cert.get()));
    // Starts an hour back, so a machine whose clock is slightly behind still accepts a new
    // certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    // 3650 days are 315,360,000 seconds, which fits a 32-bit long; about 24,855 days is the limit
    // there.
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), long(days) * 24 * 3600);
    X509_NAME *name = X509_get_subject_name(cert.get());
    for (const Entry &e : subject) {
        const QByteArray v = e.value.toUtf8();
        X509_NAME_add_entry_by_txt(name, e.field, MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char *>(v.constData()), int(v.size()), -1,
                                   0);
    }
    // Must follow the loop above: a self-signed certificate copies its own finished subject as
    // issuer.
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    X509_set_pubkey(cert.get(), key);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The values "hash" and "keyid" are worked out from these certificates. The public key must
    // therefore be set already, and an issuer needs its own subject key identifier for "keyid" to
    // find.
    X509V3_set_ctx(&ctx, issuer ? issuer : cert.get(), cert.get(), nullptr, nullptr, 0);
    for (const auto &[nid, value] : extensions) {
        X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        if (!ext)
            return nullptr;
        // The certificate gets a copy of the extension, so ours is freed right after.
        X509_add_ext(cert.get(), ext, -1);
        X509_EXTENSION_free(ext);
    }
    // Signing comes last because the signature covers the fields set above; a later change would
    // make it invalid.
    if (X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) <= 0)
        return nullptr;
    return cert;
}

QByteArray pemOf(X509 *cert) {
    std::unique_ptr<BIO, crypto::Free> bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), cert);
    char *data = nullptr;
    const long len = BIO_get_mem_data(bio.get(), &data);
    // data points into the BIO's memory, so the bytes are copied before the BIO is freed.
    return QByteArray(data, len);
}

// No cipher is given, so the key is written unencrypted; writeFile's secret flag limits who can
// read it.
QByteArray pemOf(EVP_PKEY *key) {
    std::unique_ptr<BIO, crypto::Free> bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    char *data = nullptr;
    const long len = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, len);
}

bool writeFile(const QString &path, const QByteArray &bytes, bool secret, QString *why) {
    QFile f(path);
    // NewOnly makes opening fail if the file exists, so a key is not overwritten even if the file
    // appeared after make's own check.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *why = QStringLiteral("nie można utworzyć pliku %1: %2").arg(path, f.errorString());
        return false;
    }
    // Set before the content is written, so the secret isn't put into a file with wider
    // permissions.
    if (secret)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (f.write(bytes) != bytes.size()) {
        *why = QStringLiteral("nie można zapisać pliku %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

// The alphabet leaves out l, I, O, 0 and 1, which are easy to misread, and has 57 characters. Byte
// 200 gives 200 % 57 = 29, the letter E. The cast keeps a byte above 127 from giving a negative
// index.
QString newPassword() {
    static const char alphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString out;
    for (const char b : crypto::randomBytes(20))
        out += QLatin1Char(alphabet[static_cast<unsigned char>(b) % (sizeof alphabet - 1)]);
    return out;
}
} // namespace

// make checks these names before it generates anything, so the list must stay in step with the
// files it writes at its end.
QStringList KeyMaker::fileNames() {
    return {QStringLiteral("gateway-key.pem"), QStringLiteral("gateway-cert.pem"),
            QStringLiteral("signer.p12"),      QStringLiteral("signer.pass"),
            QStringLiteral("ca.pem"),          QStringLiteral("tls-cert.pem"),
            QStringLiteral("tls-key.pem")};
}

bool KeyMaker::make(const QString &folder, QString *why) {
    if (!QDir().mkpath(folder)) {
        *why = QStringLiteral("nie można utworzyć folderu %1").arg(folder);
        return false;
    }
    const QString dir = QDir(folder).absolutePath() + QLatin1Char('/');
    for (const QString &name : fileNames())
        if (QFileInfo::exists(dir + name)) {
            *why = QStringLiteral("folder %1 zawiera już klucze (%2); wskaż pusty folder").arg(dir, name);
            return false;
        }

    const QString org = QStringLiteral("Taliron – symulator bramki JPK");
    crypto::PKeyPtr caKey = newRsaKey();
    // The CA needs CA:TRUE and keyCertSign to be accepted as an issuer, and its subject key
    // identifier feeds the "keyid" of the others. Its 3650 days outlast their 1825.
    crypto::X509Ptr ca = newCertificate(
        caKey.get(),
        {{"C", QStringLiteral("PL")}, {"O", org}, {"CN", QStringLiteral("Taliron Gateway Sim CA")}}, nullptr,
        nullptr, 3650,
        {{NID_basic_constraints, "critical,CA:TRUE"},
         {NID_key_usage, "critical,keyCertSign,cRLSign"},
         {NID_subject_key_identifier, "hash"}});

    crypto::PKeyPtr gatewayKey = newRsaKey();
    // keyEncipherment, which the signer below lacks, is the usage for encrypting a symmetric key
    // with this certificate's RSA key.
    crypto::X509Ptr gateway =
        newCertificate(gatewayKey.get(),
                       {{"C", QStringLiteral("PL")},
                        {"O", QStringLiteral("Ministerstwo Finansów (symulator)")},
                        {"CN", QStringLiteral("jpk@localhost")}},
                       ca.get(), caKey.get(), 1825,
                       {{NID_basic_constraints, "critical,CA:FALSE"},
                        {NID_key_usage, "critical,digitalSignature,nonRepudiation,keyEncipherment"},
                        {NID_authority_key_identifier, "keyid"}});

    // A test signer in the form the test gateway wants: serialNumber TINPL-<NIP>.
    crypto::PKeyPtr signerKey = newRsaKey();
    // Being issued by this CA, it passes the qualified check where ca.pem is the trusted
    // certificate.
    crypto::X509Ptr signer = newCertificate(signerKey.get(),
                                            {{"C", QStringLiteral("PL")},
                                             {"GN", QStringLiteral("Jan")},
                                             {"SN", QStringLiteral("Testowy")},
                                             {"serialNumber", QStringLiteral("TINPL-1234563218")},
                                             {"CN", QStringLiteral("Jan Testowy")}},
                                            ca.get(), caKey.get(), 1825,
                                            {{NID_basic_constraints, "critical,CA:FALSE"},
                                             {NID_key_usage, "critical,digitalSignature,nonRepudiation"},
                                             {NID_authority_key_identifier, "keyid"}});

    crypto::PKeyPtr tlsKey = newRsaKey();
    // TLS clients match the host against the alternative names, so localhost and both loopback
    // addresses are listed there.
    crypto::X509Ptr tls = newCertificate(tlsKey.get(), {{"O", org}, {"CN", QStringLiteral("localhost")}},
                                         ca.get(), caKey.get(), 1825,
                                         {{NID_basic_constraints, "critical,CA:FALSE"},
                                          {NID_key_usage, "critical,digitalSignature,keyEncipherment"},
                                          {NID_ext_key_usage, "serverAuth"},
                                          {NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1"},
                                          {NID_authority_key_identifier, "keyid"}});
    if (!caKey || !ca || !gatewayKey || !gateway || !signerKey || !signer || !tlsKey || !tls) {
        *why = QStringLiteral("OpenSSL nie utworzył kluczy lub certyfikatów");
        return false;
    }

    const QString password = newPassword();
    crypto::X509StackPtr chain(sk_X509_new_null());
    // The stack frees the certificates it holds, so ca needs a second reference; it is still used
    // below for ca.pem.
    X509_up_ref(ca.get());
    sk_X509_push(chain.get(), ca.get());
    const QByteArray pass = password.toUtf8();
    // The zeros select OpenSSL's default algorithms and iteration counts. The CA goes in beside
    // the signer's key and certificate.
    PKCS12 *p12 = PKCS12_create(pass.constData(), "Jan Testowy", signerKey.get(), signer.get(), chain.get(),
                                0, 0, 0, 0, 0);
    QByteArray p12Der;
    if (p12) {
        // A null buffer makes i2d_PKCS12 allocate one, which has to be released with OPENSSL_free
        // after the copy.
        unsigned char *buf = nullptr;
        const int len = i2d_PKCS12(p12, &buf);
        if (len > 0)
            p12Der = QByteArray(reinterpret_cast<const char *>(buf), len);
        OPENSSL_free(buf);
        PKCS12_free(p12);
    }
    if (p12Der.isEmpty()) {
        *why = QStringLiteral("OpenSSL nie utworzył pliku PKCS#12");
        return false;
    }

    // The first failed write ends the chain. Files already written stay, so another try in the
    // same folder is refused until they are removed. The newline in signer.pass is not part of the
    // password.
    return writeFile(dir + QStringLiteral("ca.pem"), pemOf(ca.get()), false, why) &&
           writeFile(dir + QStringLiteral("gateway-key.pem"), pemOf(gatewayKey.get()), true, why) &&
           writeFile(dir + QStringLiteral("gateway-cert.pem"), pemOf(gateway.get()), false, why) &&
           writeFile(dir + QStringLiteral("signer.p12"), p12Der, true, why) &&
           writeFile(dir + QStringLiteral("signer.pass"), pass + '\n', true, why) &&
           writeFile(dir + QStringLiteral("tls-key.pem"), pemOf(tlsKey.get()), true, why) &&
           writeFile(dir + QStringLiteral("tls-cert.pem"), pemOf(tls.get()), false, why);
}
