/*
 * Lists and opens certificates held in PKCS#12 files. Listing tries each file with an empty
 * password and offers it as locked when that reveals no certificate; opening reads the file again
 * with the real password. Both go through readPkcs12, passwordFits and parse in that order, and
 * refusals travel as ECertRefused.
 */
#include "signer/Pkcs12Source.h"

#include <openssl/err.h>
#include <openssl/provider.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace signer;

namespace {

// PKCS#12 files are a few kilobytes; a larger one is something else.
constexpr qint64 kMaxFile = 1 << 20;

// At most 1048576 bytes are read, so a PKCS#12 structure longer than that is cut short and fails
// to decode.
Pkcs12Ptr readPkcs12(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ECertRefused(QStringLiteral("Nie można odczytać pliku certyfikatu %1.").arg(path));
    const QByteArray bytes = f.read(kMaxFile);
    // d2i_PKCS12 moves the pointer it is given, so it gets one of its own.
    const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    Pkcs12Ptr p12(d2i_PKCS12(nullptr, &p, long(bytes.size())));
    if (!p12)
        throw ECertRefused(QStringLiteral("Plik %1 nie jest plikiem certyfikatu PKCS#12.").arg(path));
    return p12;
}

struct Parsed {
    PkeyPtr key;
    X509Ptr cert;
};

// The raw results go to owners whether or not parsing worked, and the extra certificates are freed
// on return. Success does not prove that the file held a key or a certificate: either can still be
// null.
bool parseWith(PKCS12 *p12, const char *pass, Parsed &out) {
    EVP_PKEY *key = nullptr;
    X509 *cert = nullptr;
    STACK_OF(X509) *ca = nullptr;
    const bool ok = PKCS12_parse(p12, pass, &key, &cert, &ca) == 1;
    X509StackPtr chain(ca);
    out.key.reset(key);
    out.cert.reset(cert);
    ERR_clear_error();
    return ok;
}

// Older files (made by older systems) protect their bags with RC2 or DES,
// which OpenSSL keeps in its legacy provider.
bool parse(PKCS12 *p12, const QByteArray &password, Parsed &out) {
    const char *pass = password.constData();
    if (parseWith(p12, pass, out))
        return true;
    // The last argument keeps OpenSSL's fallback to the default provider; without it, loading the
    // legacy one explicitly would switch off the ordinary algorithms.
    OSSL_PROVIDER *legacy = OSSL_PROVIDER_try_load(nullptr, "legacy", 1);
    const bool ok = legacy && parseWith(p12, pass, out);
    if (legacy)
        OSSL_PROVIDER_unload(legacy);
    ERR_clear_error();
    return ok;
}

// Checks the password against the file's MAC without decrypting anything. A file with no MAC gives
// nothing to check, so it passes here and parse decides.
bool passwordFits(PKCS12 *p12, const QByteArray &password) {
    if (!PKCS12_mac_present(p12))
        return true;
    bool ok = PKCS12_verify_mac(p12, password.constData(), int(password.size())) == 1;
    // In the key derivation an empty text counts as two zero bytes and a null password as none, so
    // the two give different MACs.
    if (!ok && password.isEmpty()) // an empty password is written either way
        ok = PKCS12_verify_mac(p12, nullptr, 0) == 1;
    ERR_clear_error();
    return ok;
}

} // namespace

TPkcs12Source TPkcs12Source::folder(const QString &dir) {
    QStringList files;
    const QDir d(dir);
    // QDir matches these patterns without regard to case by default, so CERT.P12 is found too;
    // subfolders are not searched.
    for (const QFileInfo &fi : d.entryInfoList({QStringLiteral("*.p12"), QStringLiteral("*.pfx")},
                                               QDir::Files | QDir::Readable, QDir::Name))
        files << fi.absoluteFilePath();
    return TPkcs12Source(files);
}

TPkcs12Source TPkcs12Source::file(const QString &path) {
    return TPkcs12Source(QStringList{path});
}

QList<TCertInfo> TPkcs12Source::certificates() const {
    QList<TCertInfo> list;
    for (const QString &path : files_) {
        const QString label = QFileInfo(path).fileName();
        // Stays in use when the empty password fails or the file yields no certificate.
        TCertInfo locked;
        locked.location = path;
        locked.label = label;
        // Most files hide even the certificate behind the password; those
        // that do not show their details at once.
        try {
            Pkcs12Ptr p12 = readPkcs12(path);
            Parsed parsed;
            if (passwordFits(p12.get(), QByteArray()) && parse(p12.get(), QByteArray(), parsed) &&
                parsed.cert) {
                list << describeCertificate(parsed.cert.get(), path, label);
                continue;
            }
        } catch (const ECertRefused &) {
            continue; // not a certificate file: not offered
        }
        list << locked;
    }
    return list;
}

TSigningKey TPkcs12Source::open(const TCertInfo &cert, const QByteArray &secret) const {
    Pkcs12Ptr p12 = readPkcs12(cert.location);
    // Checking the MAC first lets a plainly wrong password have its own message, apart from
    // unsupported encryption.
    if (!passwordFits(p12.get(), secret))
        throw ECertRefused(
            QStringLiteral("Błędne hasło do pliku certyfikatu %1.").arg(QFileInfo(cert.location).fileName()));
    Parsed parsed;
    if (!parse(p12.get(), secret, parsed))
        throw ECertRefused(
            QStringLiteral("Nie można odczytać pliku certyfikatu %1 (błędne hasło lub nieobsługiwane "
                           "szyfrowanie).")
                .arg(QFileInfo(cert.location).fileName()));
    checkFitForSigning(parsed.cert.get(), parsed.key.get());
    TSigningKey key;
    // The description is made before the moves, which leave parsed.cert null.
    key.info = describeCertificate(parsed.cert.get(), cert.location, cert.label);
    key.key = std::move(parsed.key);
    key.cert = std::move(parsed.cert);
    return key;
}

QByteArray TPkcs12Source::readPasswordFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ECertRefused(QStringLiteral("Nie można odczytać pliku z hasłem %1.").arg(path));
    QByteArray line = f.readLine(4096);
    // "abc\r\n" loses "\n", then "\r"; spaces stay, as they may belong to the password.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}
