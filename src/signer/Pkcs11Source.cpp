/*
 * Lists signing certificates on connected tokens and opens the private key that belongs to a
 * chosen one. Listing turns each certificate into a location string with token label, serial,
 * CKA_ID and module; opening parses that string and looks the token up afresh, since slots may
 * have changed in between. The modules are loaded at first use and shared with every key opened,
 * so a key can outlive the source. Opening checks certificate, PIN and key in that order and
 * throws ECertRefused with a message for the user when one of them fails.
 */
#include "signer/Pkcs11Source.h"

#include "signer/Pkcs11Key.h"
#include "signer/Pkcs11Modules.h"
#include "signer/Pkcs11Session.h"

#include <openssl/bn.h>
#include <openssl/x509v3.h>

#include <QDateTime>
#include <QFile>
#include <QUrl>

using namespace signer;

namespace {

constexpr const char *kScheme = "pkcs11:";

// Token info fields are fixed-width, padded with blanks and not null-terminated, so the size has
// to come from the array. A 32-byte label holding "KARTA" and 27 blanks becomes "KARTA".
QString padded(const CK_UTF8CHAR *text, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char *>(text), qsizetype(size)).trimmed();
}

// A token as found in a slot of a module.
struct Token {
    CK_FUNCTION_LIST *fn = nullptr;
    QString moduleFile;
    CK_SLOT_ID slot = 0;
    CK_TOKEN_INFO info{};
    QString label, serial;
};

QList<Token> tokensOf(const TPkcs11Modules &modules) {
    QList<Token> tokens;
    for (const TPkcs11Modules::Module &m : modules.modules()) {
        CK_ULONG n = 0;
        // First call for the count, second for the slot numbers; CK_TRUE limits both to slots with
        // a token in them. A module that fails either call is skipped and the others are still
        // searched.
        if (m.fn->C_GetSlotList(CK_TRUE, nullptr, &n) != CKR_OK || n == 0)
            continue;
        QList<CK_SLOT_ID> present(static_cast<qsizetype>(n));
        if (m.fn->C_GetSlotList(CK_TRUE, present.data(), &n) != CKR_OK)
            continue;
        // The second call sets n again, and it may be smaller if a token was pulled out meanwhile.
        present.resize(qsizetype(n));
        for (CK_SLOT_ID slot : std::as_const(present)) {
            Token t;
            t.fn = m.fn;
            t.moduleFile = m.file;
            t.slot = slot;
            if (m.fn->C_GetTokenInfo(slot, &t.info) != CKR_OK || !(t.info.flags & CKF_TOKEN_INITIALIZED))
                continue;
            t.label = padded(t.info.label, sizeof t.info.label);
            t.serial = padded(t.info.serialNumber, sizeof t.info.serialNumber);
            tokens.append(t);
        }
    }
    return tokens;
}

// Encodes the separators too, so a label "A;B" becomes "A%3BB" and cannot split the location in
// the wrong place.
QByteArray enc(const QString &v) {
    return QUrl::toPercentEncoding(v);
}

QString location(const Token &t, const QByteArray &id) {
    return QString::fromLatin1(QByteArray(kScheme) + "token=" + enc(t.label) + ";serial=" + enc(t.serial) +
                               ";id=" + id.toHex() + ";module=" + enc(t.moduleFile));
}

struct Place {
    QString token, serial, module;
    QByteArray id;
};

// Reverses location(): "pkcs11:token=A%3BB;serial=12;id=01af" gives token "A;B", serial "12" and
// the id bytes 01 AF. The prefix is cut by length without a check, so callers must pass a token
// location. Unknown keys are ignored and absent ones stay empty.
Place placeOf(const QString &location) {
    Place p;
    for (const QString &part : location.mid(int(qstrlen(kScheme))).split(QLatin1Char(';'))) {
        const QString key = part.section(QLatin1Char('='), 0, 0);
        // Decoding comes after the split, and the value is everything past the first '='.
        const QString value = QUrl::fromPercentEncoding(part.section(QLatin1Char('='), 1).toLatin1());
        if (key == QLatin1String("token"))
            p.token = value;
        else if (key == QLatin1String("serial"))
            p.serial = value;
        else if (key == QLatin1String("module"))
            p.module = value;
        else if (key == QLatin1String("id"))
            p.id = QByteArray::fromHex(value.toLatin1());
    }
    return p;
}

X509Ptr certificateFrom(const QByteArray &der) {
    // d2i_X509 moves the pointer it is given, hence the local copy. Bytes that do not parse give a
    // null certificate.
    const unsigned char *p = reinterpret_cast<const unsigned char *>(der.constData());
    return X509Ptr(d2i_X509(nullptr, &p, long(der.size())));
}

// The certificates of one token a signature can be made with.
QList<TCertInfo> certificatesOn(const Token &t) {
    QList<TCertInfo> out;
    TPkcs11Session session(t.fn, t.slot);
    // A token that requires login may hide its private keys until then, so a missing key proves
    // nothing and the certificate is still offered.
    const bool keysHidden = t.info.flags & CKF_LOGIN_REQUIRED;
    for (CK_OBJECT_HANDLE h : session.find(CKO_CERTIFICATE)) {
        if (session.number(h, CKA_CERTIFICATE_TYPE) != CKC_X_509)
            continue;
        X509Ptr cert = certificateFrom(session.attribute(h, CKA_VALUE));
        if (!cert || (X509_get_extension_flags(cert.get()) & EXFLAG_CA))
            continue;
        const QByteArray id = session.attribute(h, CKA_ID);
        if (!keysHidden && session.find(CKO_PRIVATE_KEY, &id).isEmpty())
            continue;
        TCertInfo info = describeCertificate(cert.get(), location(t, id), t.label);
        info.token = t.label;
        out.append(info);
    }
    return out;
}

QString tokenState(const Token &t) {
    // Read afresh, because the flags in t.info date from before the failed login and would miss
    // that the last try has now been reached.
    CK_TOKEN_INFO now{};
    if (t.fn->C_GetTokenInfo(t.slot, &now) == CKR_OK && (now.flags & CKF_USER_PIN_FINAL_TRY))
        return QStringLiteral(" Uwaga: została ostatnia próba; kolejny błędny PIN zablokuje kartę.");
    return QString();
}

} // namespace

TPkcs11Source::TPkcs11Source(const QString &extraModule) : extraModule_(extraModule) {}

TPkcs11Source::~TPkcs11Source() = default;

std::shared_ptr<TPkcs11Modules> TPkcs11Source::modules() const {
    if (!modules_)
        modules_ = std::make_shared<TPkcs11Modules>(extraModule_);
    return modules_;
}

QString TPkcs11Source::problem() const {
    return modules()->problem();
}

bool TPkcs11Source::isTokenLocation(const QString &location) {
    return location.startsWith(QLatin1String(kScheme));
}

QString TPkcs11Source::tokenOf(const QString &location) {
    return isTokenLocation(location) ? placeOf(location).token : QString();
}

QList<TCertInfo> TPkcs11Source::certificates() const {
    QList<TCertInfo> list;
    for (const Token &t : tokensOf(*modules())) {
        try {
            // The token's certificates are added only once its whole list has been read, so a
            // token that throws adds nothing.
            list << certificatesOn(t);
        } catch (const ECertRefused &) {
            continue; // a token that went away meanwhile
        }
    }
    return list;
}

TCertInfo TPkcs11Source::chooseOn(const QString &tokenLabel) const {
    QList<TCertInfo> onToken;
    bool tokenSeen = false;
    // Tokens that share the label are pooled. Unlike in certificates(), a token that cannot be
    // reached ends the search with its exception.
    for (const Token &t : tokensOf(*modules())) {
        if (t.label != tokenLabel)
            continue;
        tokenSeen = true;
        onToken << certificatesOn(t);
    }
    if (!tokenSeen) {
        // If the configured module failed to load, that is the likelier reason for the missing
        // token, so its message takes precedence.
        const QString why = problem();
        throw ECertRefused(why.isEmpty() ? QStringLiteral("Token „%1” nie jest podłączony.").arg(tokenLabel)
                                         : why);
    }
    if (onToken.isEmpty())
        throw ECertRefused(QStringLiteral("Na tokenie „%1” nie ma certyfikatu do podpisu.").arg(tokenLabel));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A certificate with no valid start date counts as already begun. When none is in its validity
    // period, the first one found is returned anyway.
    for (const TCertInfo &c : std::as_const(onToken))
        if (!c.hasExpired(now) && (!c.notBefore.isValid() || c.notBefore <= now))
            return c;
    return onToken.first();
}

TSigningKey TPkcs11Source::open(const TCertInfo &cert, const QByteArray &pin) const {
    const Place place = placeOf(cert.location);
    std::shared_ptr<TPkcs11Modules> loaded = modules();
    std::optional<Token> token;
    for (const Token &t : tokensOf(*loaded))
        if (t.label == place.token && t.serial == place.serial)
            token = t;
    if (!token)
        throw ECertRefused(QStringLiteral("Token „%1” nie jest podłączony.").arg(place.token));

    auto session = std::make_unique<TPkcs11Session>(token->fn, token->slot);
    X509Ptr x509;
    // Done before login, so a certificate that is gone costs no PIN attempt. Several certificates
    // can share a CKA_ID; the thumbprint tells them apart, and an empty one accepts them all.
    for (CK_OBJECT_HANDLE h : session->find(CKO_CERTIFICATE, &place.id)) {
        X509Ptr c = certificateFrom(session->attribute(h, CKA_VALUE));
        if (c && (cert.thumbprint.isEmpty() || thumbprintOf(c.get()) == cert.thumbprint))
            x509 = std::move(c);
    }
    if (!x509)
        throw ECertRefused(QStringLiteral("Na tokenie „%1” nie ma już tego certyfikatu.").arg(token->label));

    const bool pinPad = token->info.flags & CKF_PROTECTED_AUTHENTICATION_PATH;
    if (pin.isEmpty() && !pinPad)
        throw ECertRefused(QStringLiteral("Podaj PIN tokenu „%1”.").arg(token->label));
    // With a PIN pad and no PIN given, the null pointer makes the token ask for the PIN itself.
    const CK_RV rv = session->login(CKU_USER, pin.isEmpty() ? nullptr : &pin);
    if (rv == CKR_PIN_INCORRECT || rv == CKR_PIN_LEN_RANGE || rv == CKR_PIN_INVALID)
        throw ECertRefused(QStringLiteral("Błędny PIN tokenu „%1”.").arg(token->label) + tokenState(*token));
    if (rv == CKR_PIN_LOCKED)
        throw ECertRefused(QStringLiteral("PIN tokenu „%1” jest zablokowany. Odblokuj go programem dostawcy "
                                          "karty (kodem PUK).")
                               .arg(token->label));
    if (rv == CKR_PIN_EXPIRED)
        throw ECertRefused(
            QStringLiteral("PIN tokenu „%1” wygasł. Zmień go programem dostawcy karty.").arg(token->label));
    if (rv != CKR_OK)
        throw ECertRefused(QStringLiteral("Token „%1” nie przyjął PIN-u (kod 0x%2).")
                               .arg(token->label)
                               .arg(qulonglong(rv), 0, 16));

    const TCertInfo info = [&] {
        TCertInfo i = describeCertificate(x509.get(), cert.location, token->label);
        i.token = token->label;
        return i;
    }();
    // Searched after login, when hidden keys become visible.
    const QList<CK_OBJECT_HANDLE> keys = session->find(CKO_PRIVATE_KEY, &place.id);
    if (keys.isEmpty())
        throw ECertRefused(QStringLiteral("Token „%1” nie zawiera klucza prywatnego certyfikatu „%2”.")
                               .arg(token->label, info.subject));
    const CK_OBJECT_HANDLE key = keys.first();
    if (session->number(key, CKA_KEY_TYPE) != CKK_RSA)
        throw ECertRefused(
            QStringLiteral("Klucz certyfikatu nie jest kluczem RSA; bramka przyjmuje podpis RSA."));
    // A key of another certificate under the same CKA_ID shows in its modulus.
    const QByteArray modulus = session->attribute(key, CKA_MODULUS);
    // A token that does not reveal the modulus skips this comparison.
    if (!modulus.isEmpty()) {
        BIGNUM *n = nullptr;
        EVP_PKEY_get_bn_param(X509_get0_pubkey(x509.get()), "n", &n);
        std::unique_ptr<BIGNUM, OsslFree<BN_free>> owned(n);
        QByteArray certModulus(n ? BN_num_bytes(n) : 0, '\0');
        if (n)
            BN_bn2bin(n, reinterpret_cast<unsigned char *>(certModulus.data()));
        QByteArray m = modulus;
        // BN_bn2bin writes no leading zeros but a token may store some: 00 C3 5A has to become C3
        // 5A before the two compare equal. If the certificate has no RSA modulus, certModulus is
        // empty and the key is refused.
        while (m.startsWith('\0'))
            m.remove(0, 1);
        if (m != certModulus)
            throw ECertRefused(QStringLiteral("Klucz prywatny na tokenie „%1” nie należy do certyfikatu.")
                                   .arg(token->label));
    }
    checkCertificateFitForSigning(x509.get());

    TSigningKey signing;
    signing.info = info;
    signing.cert = std::move(x509);
    // The key takes over the logged-in session and a share of the modules. Until this point the
    // session belongs to this method, so each throw above closes it.
    signing.token = std::make_shared<TPkcs11Key>(loaded, std::move(session), key, token->label, pin);
    return signing;
}

QByteArray TPkcs11Source::readPinFile(const QString &path) {
    QFile f(path);
    // Unbuffered: no copy of the PIN is left in a buffer of the file's.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw ECertRefused(QStringLiteral("Nie można odczytać pliku z PIN-em %1.").arg(path));
    // Takes at most 256 bytes. "1234\r\n" becomes "1234", while blanks stay part of the PIN.
    QByteArray line = f.readLine(256);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}
