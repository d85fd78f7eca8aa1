/*
 * Finds the certificate to sign with and delivers its unlocked key in two steps. `select()` takes
 * the certificate named in the settings or asks through the chooser, and returns an answer
 * describing it; `keyFor()` later turns a thumbprint back into a key. Between the two,
 * `ProcessState` carries where chosen certificates lie and the password just typed, while the key
 * itself is opened again. Refusals are caught here and end as an empty result, a status, a notice
 * or a new prompt.
 */
#include "signer_ui/CertSelection.h"

#include "signer/CertSources.h"
#include "signer/Pkcs11Source.h"
#include "signer/Pkcs12Source.h"
#include "signer/ProcessState.h"
#include "signer/UserNotice.h"
#include "signer/VantelSignXML.h"
#include "signer_ui/CertChooser.h"
#include "signer_ui/DialogNotice.h"
#include "signer_ui/PasswordPrompt.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// Kept for the run of the program: the thumbprint chosen last, where each
// chosen certificate lies ("thumbprint\tpath" lines) and, between the
// chooser and the signing that follows it, the password just typed.
// A place is "thumbprint\tpath\tsubject\tissuer".
constexpr const char *kLast = "lastCertificate";
constexpr const char *kPlaces = "certificatePlaces";
// Holds "thumbprint\npassword". Unlike the other two values it is stored without
// `Keep::Shareable`, and it is read with `take()`.
constexpr const char *kHeld = "heldPassword";

// Where a chosen certificate lies, with what the chooser showed of it.
TCertInfo placeOf(const QByteArray &thumbprint) {
    // Returned as it is when no line matches; `keyFor()` recognises that by the empty location.
    TCertInfo cert;
    for (const QByteArray &line : ProcessState::value(kPlaces).split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        // Splitting after the final newline yields an empty last piece with a single field, which
        // this skips too.
        if (f.size() < 2 || f[0] != thumbprint)
            continue;
        cert.thumbprint = thumbprint;
        cert.location = QString::fromUtf8(f[1]);
        cert.token = TPkcs11Source::tokenOf(cert.location);
        cert.label = cert.token.isEmpty() ? QFileInfo(cert.location).fileName() : cert.token;
        cert.subject = QString::fromUtf8(f.value(2));
        cert.issuer = QString::fromUtf8(f.value(3));
        // A line with only thumbprint and path is accepted; `value(2)` is then empty and the
        // certificate counts as locked.
        cert.locked = cert.subject.isEmpty();
        break;
    }
    return cert;
}

// The password typed in the chooser, for this certificate's one signing.
QByteArray takeHeldPassword(const QByteArray &thumbprint) {
    // Taken out of the state whether or not it matches, so a password held for another certificate
    // is dropped, not kept for later.
    QByteArray held = ProcessState::take(kHeld);
    const qsizetype nl = held.indexOf('\n');
    QByteArray password;
    // Only the first newline separates. After a 40-character thumbprint it stands at index 40, the
    // password starts at 41 and may contain newlines itself.
    if (nl > 0 && held.left(nl) == thumbprint)
        password = held.mid(nl + 1);
    signer::wipe(held);
    return password;
}

// Exactly 40 hex digits, upper case only, so the caller converts to upper case first.
bool isThumbprint(const QByteArray &id) {
    if (id.size() != 40)
        return false;
    for (const char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

} // namespace

TCertSelection::TCertSelection(const TSignerSettings &settings) : settings_(settings) {}

QByteArray TCertSelection::lastChosen() {
    return ProcessState::value(kLast);
}

void TCertSelection::remember(const TSigningKey &key) {
    ProcessState::setValue(kLast, key.info.thumbprint, ProcessState::Keep::Shareable);
    // Tab and newline separate the fields and lines of the list, so inside a value they become
    // spaces.
    auto clean = [](const QString &s) { return s.toUtf8().replace('\t', ' ').replace('\n', ' '); };
    QByteArray places;
    // Drops the old line of this thumbprint before the new one is appended, which keeps one line
    // per certificate with the latest last: choosing A, B, A leaves B, A.
    for (const QByteArray &line : ProcessState::value(kPlaces).split('\n'))
        if (!line.isEmpty() && !line.startsWith(QByteArray(key.info.thumbprint + '\t')))
            places += line + '\n';
    places += key.info.thumbprint + '\t' + clean(key.info.location) + '\t' + clean(key.info.subject) + '\t' +
              clean(key.info.issuer) + '\n';
    ProcessState::setValue(kPlaces, places, ProcessState::Keep::Shareable);
}

bool TCertSelection::hasConfigured() const {
    return settings_.tokenFirst || !settings_.certFile.isEmpty();
}

// Opens the configured token with the PIN from its file, or with a PIN prompt when no file is set.
// The refusal thrown for lack of a dialog is caught by this method's own handler, so it ends as a
// notice and an empty result like the others.
std::optional<TSigningKey> TCertSelection::openConfiguredToken() {
    const TPkcs11Source source(settings_.pkcs11Module);
    QByteArray pin;
    try {
        const TCertInfo cert = source.chooseOn(settings_.pkcs11Token);
        if (settings_.pkcs11PinFile.isEmpty()) {
            if (!DialogNotice::canShowDialogs())
                throw ECertRefused(
                    QStringLiteral("Nie podano pliku z PIN-em tokenu „%1” ([Certyfikat] PlikPIN "
                                   "albo TALIRON_PKCS11_PIN_FILE).")
                        .arg(settings_.pkcs11Token));
            // Needed only for the call; the caller of this method learns the outcome from whether
            // a key came back.
            int status = VANTEL_SIGN_NO_CERTIFICATE;
            return unlockWithPrompt(cert, status);
        }
        pin = TPkcs11Source::readPinFile(settings_.pkcs11PinFile);
        std::optional<TSigningKey> key = source.open(cert, pin);
        signer::wipe(pin);
        return key;
    } catch (const ECertRefused &e) {
        signer::wipe(pin);
        UserNotice::note(e.why());
        return std::nullopt;
    }
}

// The token goes first when `tokenFirst` is set, and a failure there does not fall back to
// `certFile`. The file branch never prompts: without a password file it tries an empty password.
std::optional<TSigningKey> TCertSelection::openConfigured() {
    if (settings_.tokenFirst)
        return openConfiguredToken();
    const TPkcs12Source source = TPkcs12Source::file(settings_.certFile);
    QByteArray password;
    try {
        if (!settings_.certPasswordFile.isEmpty())
            password = TPkcs12Source::readPasswordFile(settings_.certPasswordFile);
        // Location and label are enough to start with; the thumbprint comes from the opened key.
        TCertInfo where;
        where.location = settings_.certFile;
        where.label = QFileInfo(settings_.certFile).fileName();
        std::optional<TSigningKey> key = source.open(where, password);
        signer::wipe(password);
        return key;
    } catch (const ECertRefused &e) {
        signer::wipe(password);
        UserNotice::note(e.why());
        return std::nullopt;
    }
}

QString TCertSelection::select() {
    QByteArray stale = ProcessState::take(kHeld); // a choice that was never used for signing
    signer::wipe(stale);
    // A configured certificate that cannot be opened ends the selection with an empty answer; the
    // chooser is not offered instead.
    if (hasConfigured()) {
        std::optional<TSigningKey> key = openConfigured();
        if (!key)
            return QString();
        remember(*key);
        return key->info.answer();
    }
    if (!DialogNotice::canShowDialogs())
        return QString();

    std::optional<TSigningKey> key;
    QByteArray password;
    QDir().mkpath(settings_.certStore); // the chooser shows the user where certificates go
    // The chooser keeps a reference to this object, so it has to outlive the dialog.
    const TCertSources store(TPkcs12Source::folder(settings_.certStore), settings_.pkcs11Module);
    if (const QString problem = store.tokens().problem(); !problem.isEmpty())
        UserNotice::note(problem);
    DialogNotice::onGuiThread([&] {
        TCertChooser chooser(store, settings_.certStore, QApplication::activeWindow());
        if (chooser.exec() == QDialog::Accepted && chooser.chosen()) {
            key = std::move(chooser.chosen());
            // Copies the bytes into a buffer of its own, because the chooser wipes its password
            // when it is destroyed at the end of this lambda.
            password = QByteArray(chooser.password().constData(), chooser.password().size());
        }
    });
    if (!key)
        return QString();
    remember(*key);
    // Held in memory for the signing that follows, which takes it.
    QByteArray held = key->info.thumbprint + '\n' + password;
    // The key unlocked by the chooser is not kept. `keyFor()` opens the certificate again with
    // this password, which saves the user from typing it twice.
    ProcessState::setValue(kHeld, held);
    signer::wipe(held);
    signer::wipe(password);
    return key->info.answer();
}

// Tries the configured certificate, then the place remembered from an earlier choice, then the
// unlocked certificates of the store and tokens. `status` starts as "no certificate", and the
// returns without a key keep that value unless they set another.
std::optional<TSigningKey> TCertSelection::keyFor(const QByteArray &thumbprint, int &status) {
    status = VANTEL_SIGN_NO_CERTIFICATE;
    const QByteArray id = thumbprint.trimmed().toUpper();
    if (!isThumbprint(id))
        return std::nullopt;
    const TCertInfo place = placeOf(id);

    // The certificate the settings name, when it is this one. One that
    // cannot be opened is a refusal, told on stderr, unless the thumbprint
    // is found elsewhere.
    bool configuredRefused = false;
    if (hasConfigured()) {
        std::optional<TSigningKey> key = openConfigured();
        if (key && key->info.thumbprint == id) {
            status = VANTEL_SIGN_OK;
            return key;
        }
        // True only when the configured certificate could not be opened. One that opens but has
        // another thumbprint is passed over, and the search goes on.
        configuredRefused = !key;
        // A token's PIN is never tried again unasked: cards lock after a few.
        if (configuredRefused && settings_.tokenFirst) {
            status = VANTEL_SIGN_E_CERTIFICATE;
            return std::nullopt;
        }
    }

    // A certificate chosen in this run, or one of the store or a token that
    // shows itself without a password.
    TCertInfo cert = place;
    if (cert.location.isEmpty()) {
        const TCertSources all(TPkcs12Source::folder(settings_.certStore), settings_.pkcs11Module);
        for (const TCertInfo &c : all.certificates())
            if (!c.locked && c.thumbprint == id)
                cert = c;
        if (cert.location.isEmpty()) {
            if (configuredRefused)
                status = VANTEL_SIGN_E_CERTIFICATE;
            return std::nullopt;
        }
    }

    // The first attempt is made without asking. The password is empty unless the chooser has just
    // held one for this very thumbprint.
    QByteArray password = takeHeldPassword(id);
    try {
        std::optional<TSigningKey> key = openWith(cert, password);
        signer::wipe(password);
        // A location only says where the certificate lay when it was chosen, so the thumbprint is
        // compared again after opening. On a mismatch the status stays "no certificate".
        if (key->info.thumbprint != id) { // the file was replaced meanwhile
            UserNotice::note(QStringLiteral("%1 zawiera teraz inny certyfikat.")
                                 .arg(cert.token.isEmpty() ? QStringLiteral("Plik ") + cert.location
                                                           : QStringLiteral("Token ") + cert.token));
            return std::nullopt;
        }
        status = VANTEL_SIGN_OK;
        return key;
    } catch (const ECertRefused &e) {
        signer::wipe(password);
        // Without dialogs the refusal is final and is reported. Otherwise it is passed over
        // silently and the user is asked for the password below.
        if (!DialogNotice::canShowDialogs()) {
            UserNotice::note(e.why());
            status = VANTEL_SIGN_E_CERTIFICATE;
            return std::nullopt;
        }
    }
    return unlockWithPrompt(cert, status);
}

// The location alone decides between token and file. A refusal passes through to the caller as
// `ECertRefused`.
std::optional<TSigningKey> TCertSelection::openWith(const TCertInfo &cert, const QByteArray &secret) {
    if (TPkcs11Source::isTokenLocation(cert.location))
        return TPkcs11Source(settings_.pkcs11Module).open(cert, secret);
    return TPkcs12Source::file(cert.location).open(cert, secret);
}

// The prompt does the unlocking itself, and this only takes over the key. Cancelling and finding a
// different certificate both give "no certificate", never the certificate error.
std::optional<TSigningKey> TCertSelection::unlockWithPrompt(const TCertInfo &cert, int &status) {
    std::optional<TSigningKey> key;
    const TCertSources source(TPkcs12Source::file(cert.location), settings_.pkcs11Module);
    // The lambda writes to the local `key`, which is read right after the call, so it has to be
    // finished when `onGuiThread()` returns.
    DialogNotice::onGuiThread([&] {
        TPasswordPrompt prompt(source, cert, QApplication::activeWindow());
        if (prompt.exec() == QDialog::Accepted)
            key = std::move(prompt.unlocked());
    });
    if (key && key->info.thumbprint != cert.thumbprint)
        key.reset(); // the file was replaced meanwhile
    status = key ? VANTEL_SIGN_OK : VANTEL_SIGN_NO_CERTIFICATE;
    return key;
}
