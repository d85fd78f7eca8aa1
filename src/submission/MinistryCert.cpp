/*
 * Parses one X.509 certificate with OpenSSL and keeps its data as plain Qt values, so no OpenSSL
 * object outlives the parsing. Both constructors end in read(), which tries PEM, then DER, fills
 * the fields and checks the key last. The problem text doubles as the validity flag: while it is
 * empty the certificate counts as usable. Dates are not part of that check; they feed the day
 * count and the expiry warning, which take the current time from the caller.
 */
#include "submission/MinistryCert.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <QFile>

#include <memory>

namespace {

struct BioFree {
    void operator()(BIO *b) const { BIO_free(b); }
};
struct X509Free {
    void operator()(X509 *x) const { X509_free(x); }
};
struct PkeyFree {
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Key files are a few kilobytes; a larger one is not a certificate.
constexpr qint64 kMaxFile = 1 << 20;

// Gives an invalid QDateTime when the time is missing or unreadable. The null check matters
// because ASN1_TIME_to_tm takes null to mean the current time.
QDateTime timeOf(const ASN1_TIME *t) {
    struct tm tm {};
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1)
        return {};
    // struct tm counts years from 1900 and months from 0, so 125 and 0 mean January 2025;
    // certificate times are in UTC.
    return QDateTime(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
                     QTime(tm.tm_hour, tm.tm_min, tm.tm_sec), Qt::UTC);
}

QByteArray bioText(BIO *bio) {
    char *data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    // The data pointer belongs to the BIO, so the bytes are copied before the caller frees it.
    return n > 0 ? QByteArray(data, qsizetype(n)) : QByteArray();
}

QString nameText(const X509_NAME *name) {
    BioPtr out(BIO_new(BIO_s_mem()));
    // Without ESC_MSB the Polish letters stay as UTF-8 instead of turning into backslash escapes.
    if (!out || X509_NAME_print_ex(out.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0)
        return QString();
    return QString::fromUtf8(bioText(out.get()));
}

// In the accusative, to fit "na bramkę" in the warnings.
QString gatewayName(bool test) {
    return test ? QStringLiteral("testową") : QStringLiteral("produkcyjną");
}

} // namespace

TMinistryCert::TMinistryCert(const QString &path) : path_(path) {
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        problem_ = QStringLiteral("Nie ma pliku %1.").arg(path);
        return;
    }
    // Reads at most 1 MiB (1 << 20 bytes); anything beyond that is never looked at.
    read(f.read(kMaxFile));
}

TMinistryCert::TMinistryCert(const QString &path, const QByteArray &bytes) : path_(path) {
    read(bytes);
}

void TMinistryCert::read(const QByteArray &bytes) {
    // The BIO reads straight from the caller's bytes without copying, so they must stay alive
    // while it is in use.
    BioPtr in(BIO_new_mem_buf(bytes.constData(), int(bytes.size())));
    X509Ptr cert(PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr));
    if (!cert) {
        // d2i_X509 moves the pointer it is given, hence a local one.
        const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
        cert.reset(d2i_X509(nullptr, &p, long(bytes.size())));
    }
    if (!cert) {
        problem_ = QStringLiteral("Plik %1 nie zawiera certyfikatu X.509 (PEM ani DER).").arg(path_);
        return;
    }
    subject_ = nameText(X509_get_subject_name(cert.get()));
    // The get0 calls return pointers owned by the certificate, which must not be freed; the BIGNUM
    // and the hex text are new and are freed here.
    if (const ASN1_INTEGER *sn = X509_get0_serialNumber(cert.get())) {
        if (BIGNUM *bn = ASN1_INTEGER_to_BN(sn, nullptr)) {
            if (char *hex = BN_bn2hex(bn)) {
                serial_ = QString::fromLatin1(hex);
                OPENSSL_free(hex);
            }
            BN_free(bn);
        }
    }
    notBefore_ = timeOf(X509_get0_notBefore(cert.get()));
    notAfter_ = timeOf(X509_get0_notAfter(cert.get()));

    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdLen = 0;
    if (X509_digest(cert.get(), EVP_sha256(), md, &mdLen) == 1)
        fingerprint_ = QString::fromLatin1(
            QByteArray(reinterpret_cast<const char *>(md), int(mdLen)).toHex(':').toUpper());

    BioPtr out(BIO_new(BIO_s_mem()));
    if (out && PEM_write_bio_X509(out.get(), cert.get()) == 1)
        pem_ = bioText(out.get());

    // Checked after the other fields are filled, so a certificate refused for its key can still be
    // shown with its subject, dates and fingerprint. Unlike the get0 calls, this one hands over a
    // reference to release.
    const PkeyPtr key(X509_get_pubkey(cert.get()));
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) {
        problem_ = QStringLiteral("Klucz certyfikatu w pliku %1 nie jest kluczem RSA.").arg(path_);
        return;
    }
    keyBits_ = EVP_PKEY_get_bits(key.get());
    if (keyBits_ < kMinBits)
        problem_ = QStringLiteral("Klucz RSA certyfikatu w pliku %1 ma %2 bitów; wymagane co najmniej %3.")
                       .arg(path_)
                       .arg(keyBits_)
                       .arg(kMinBits);
}

// At 23:00 with the end at 01:00 the next day this gives 1, though two hours remain. An unknown
// end date gives 0.
qint64 TMinistryCert::daysLeft(const QDateTime &now) const {
    // Calendar days, as the date shown to the user reads.
    return notAfter_.isValid() ? now.toLocalTime().date().daysTo(notAfter_.toLocalTime().date()) : 0;
}

QString TMinistryCert::expiryWarning(bool test, const QDateTime &now) const {
    // The limit is counted in seconds, 60 * 86400 = 5184000, so the warning starts exactly 60 days
    // before the end, not at midnight.
    if (!isUsable() || !notAfter_.isValid() || now.secsTo(notAfter_) > qint64(kWarnDays) * 86400)
        return QString();
    const QString date = notAfter_.toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
    const QString how = QStringLiteral(" Pobierz nowy ze strony podatki.gov.pl (Jednolity Plik Kontrolny, "
                                       "pliki do pobrania) i zainstaluj go poleceniem: taliron-cli certs "
                                       "--import PLIK %1")
                            .arg(test ? QStringLiteral("--test") : QStringLiteral("--production"));
    if (now >= notAfter_)
        return QStringLiteral(
                   "Certyfikat Ministerstwa Finansów do szyfrowania wysyłek na bramkę %1 wygasł %2;"
                   " bramka może odrzucić wysyłkę.")
                   .arg(gatewayName(test), date) +
               how;
    // The end is still ahead here, so the count is not negative; 0 means it comes later today.
    const qint64 days = daysLeft(now);
    const QString when = days == 0 ? QStringLiteral("dziś")
                                   : QStringLiteral("za %1 %2")
                                         .arg(days)
                                         .arg(days == 1 ? QStringLiteral("dzień") : QStringLiteral("dni"));
    return QStringLiteral(
               "Certyfikat Ministerstwa Finansów do szyfrowania wysyłek na bramkę %1 wygasa %2 (%3).")
               .arg(gatewayName(test), date, when) +
           how;
}
