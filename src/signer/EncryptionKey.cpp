/*
 * Loads an RSA public key from a file, encrypts short data with it and warns about an expired
 * certificate. The constructor records trouble in problem_ instead of throwing, so isUsable()
 * should be asked before encrypt(), which throws without a usable key. The files already warned
 * about are kept in ProcessState, not in the object, so several objects for one file share the
 * mark.
 */
#include "signer/EncryptionKey.h"

#include "common/Error.h"
#include "signer/ProcessState.h"
#include "signer/UserNotice.h"

#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

using namespace signer;

namespace {

// The BIO reads the bytes in place without copying them, so they must outlive it.
BioPtr memBio(const QByteArray &bytes) {
    return BioPtr(BIO_new_mem_buf(bytes.constData(), int(bytes.size())));
}

} // namespace

TEncryptionKey::TEncryptionKey(const QString &path) : path_(path) {
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        problem_ = QStringLiteral("Brak pliku klucza publicznego: %1").arg(path);
        return;
    }
    // Key files are a few kilobytes; a larger one is not a key file.
    const QByteArray bytes = f.read(1 << 20);

    // Four forms are tried in turn: PEM certificate, DER certificate, PEM key, DER key. Each PEM
    // attempt gets a new BIO, because a failed read has already consumed the earlier one.
    X509Ptr cert(PEM_read_bio_X509(memBio(bytes).get(), nullptr, nullptr, nullptr));
    if (!cert) {
        // d2i functions advance the pointer they are given, so they get a separate one.
        const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes.constData());
        cert.reset(d2i_X509(nullptr, &p, long(bytes.size())));
    }
    if (cert) {
        // X509_get_pubkey returns a reference of its own, so the key stays valid after cert is
        // freed.
        key_.reset(X509_get_pubkey(cert.get()));
        notAfter_ = timeOf(X509_get0_notAfter(cert.get()));
    } else {
        key_.reset(PEM_read_bio_PUBKEY(memBio(bytes).get(), nullptr, nullptr, nullptr));
        if (!key_) {
            const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes.constData());
            key_.reset(d2i_PUBKEY(nullptr, &p, long(bytes.size())));
        }
    }
    if (!key_) {
        problem_ = QStringLiteral("Plik %1 nie zawiera certyfikatu ani klucza publicznego.").arg(path);
        return;
    }
    // From here on key_ stays set even when the key is refused; the text in problem_ is what makes
    // isUsable() false.
    if (EVP_PKEY_get_base_id(key_.get()) != EVP_PKEY_RSA) {
        problem_ = QStringLiteral("Klucz w pliku %1 nie jest kluczem RSA.").arg(path);
        return;
    }
    const int bits = EVP_PKEY_get_bits(key_.get());
    if (bits < kMinBits)
        problem_ = QStringLiteral("Klucz RSA w pliku %1 ma %2 bitów; wymagane co najmniej %3.")
                       .arg(path)
                       .arg(bits)
                       .arg(kMinBits);
}

QByteArray TEncryptionKey::encrypt(const QByteArray &data) const {
    if (!isUsable())
        throw TError("no usable key");
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new(key_.get(), nullptr));
    size_t outLen = 0;
    // The call with a null output only asks for the size, 256 bytes for a 2048-bit key. This
    // padding takes at least 11 bytes, so such a key encrypts at most 245 bytes of data; longer
    // data ends in the exception.
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0 ||
        EVP_PKEY_encrypt(ctx.get(), nullptr, &outLen,
                         reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size())) <= 0)
        throw TError("RSA encryption failed");
    QByteArray out(qsizetype(outLen), '\0');
    if (EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &outLen,
                         reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size())) <= 0)
        throw TError("RSA encryption failed");
    // The second call sets outLen to the length really written.
    out.resize(qsizetype(outLen));
    return out;
}

void TEncryptionKey::reportIfExpired(const QDateTime &now) const {
    if (!hasExpired(now))
        return;
    // Once per run and file: every document of a batch would repeat it.
    const QString file = QFileInfo(path_).absoluteFilePath();
    // The newline ends each path, so /k/mf.pem is not taken as reported because /k/mf.pem.old was.
    const QByteArray mark = file.toUtf8() + '\n';
    const QByteArray reported = ProcessState::value("expiryReported");
    if (reported.contains(mark))
        return;
    // The mark is added to those of other files and set before the warning, so the file counts as
    // reported whatever becomes of the notice.
    ProcessState::setValue("expiryReported", reported + mark, ProcessState::Keep::Shareable);

    UserNotice::warn(
        QStringLiteral("Certyfikat Ministerstwa Finansów wygasł"),
        QStringLiteral(
            "Certyfikat klucza publicznego Ministerstwa Finansów w pliku\n%1\nwygasł %2.\n\n"
            "Pobierz aktualny certyfikat ze strony podatki.gov.pl (Jednolity Plik Kontrolny, "
            "pliki do pobrania: certyfikat klucza publicznego do szyfrowania, osobny dla bramki "
            "produkcyjnej i testowej) i zainstaluj go poleceniem „taliron-cli certs --import PLIK "
            "--production” (albo --test) lub zastąp nim ten plik. Ministerstwo wydaje nowy certyfikat "
            "co dwa, trzy lata.\n\nPlik został zaszyfrowany wygasłym certyfikatem; bramka może "
            "go odrzucić.")
            .arg(file, notAfter_.toString(QStringLiteral("yyyy-MM-dd"))));
}
