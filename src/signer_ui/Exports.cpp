// The C boundary: arguments in, one operation, a code or a text out. No
// exception passes.
#include "signer/VantelSignXML.h"

#include "signer/AuthData.h"
#include "signer/CoreDumpGuard.h"
#include "signer/HttpsClient.h"
#include "signer/JpkInitUpload.h"
#include "signer/SignedMetadata.h"
#include "signer/SignerSettings.h"
#include "signer/UploadHeaders.h"
#include "signer/UserNotice.h"
#include "signer/XadesSigner.h"
#include "signer_ui/CertSelection.h"
#include "signer_ui/DialogNotice.h"
#include "signer_ui/LibraryPins.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstring>
#include <string>

namespace {

// The text a returned pointer points at; replaced by the next call, freed
// when the library is unloaded.
std::u16string lastAnswer;

// Copies the text into lastAnswer, so the QString may die when the exported function returns. The
// pointer belongs to the library: the caller must not free it and has to copy the text before
// calling again.
const char16_t *answer(const QString &text) {
    lastAnswer.assign(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
    return lastAnswer.c_str();
}

// An empty string rather than a null pointer, so the caller can read the result of a failed call
// like any other text.
const char16_t *emptyAnswer() {
    lastAnswer.clear();
    return lastAnswer.c_str();
}

// A text argument: UTF-8 bytes packed into a wide buffer. A buffer holding
// plain UTF-16 shows itself by a zero second byte after a non-zero first,
// with a third byte that a packed text would not have.
QString argument(const char *arg) {
    if (!arg || !arg[0])
        return QString();
    // The bytes 41 00 42 00 are read as the UTF-16 text "AB", while 41 42 00 has a non-zero second
    // byte and goes on to the UTF-8 branch.
    if (arg[1] == 0 && arg[2] != 0) {
        const char16_t *wide = reinterpret_cast<const char16_t *>(arg);
        return QString::fromUtf16(wide);
    }
    return QString::fromUtf8(arg);
}

// An argument that carries a document's own bytes (its declaration names
// their encoding): taken as they are, unless the buffer plainly holds UTF-16.
QByteArray bytesArgument(const char *arg) {
    if (!arg || !arg[0])
        return QByteArray();
    // The same test as in argument(), but the other branch copies the bytes up to the first zero
    // without decoding them, so a document in an encoding other than UTF-8 is not damaged on the
    // way.
    if (arg[1] == 0 && arg[2] != 0)
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(arg)).toUtf8();
    return QByteArray(arg);
}

// A URL as it goes on the wire: bytes outside printable ASCII (letters of a
// path, spaces) percent-encoded, everything else, the gateway's own
// encoding included, left as it is.
QByteArray urlArgument(const char *arg) {
    // Trimmed before encoding; otherwise a blank or line break at either end would become part of
    // the URL as %20 or %0A.
    const QByteArray raw = argument(arg).trimmed().toUtf8();
    QByteArray url;
    for (const char c : raw) {
        // char may be signed: without the cast a byte such as 0xC4 would be negative, and its
        // hexadecimal form would be wrong.
        const unsigned char u = static_cast<unsigned char>(c);
        // A space (0x20) becomes %20, and the two UTF-8 bytes of "ą" become %C4%85. The percent
        // sign (0x25) lies inside the printable range, so an existing %2F stays %2F and is not
        // encoded twice. The padding matters for bytes below 0x10: 0x0A gives "A", which must go
        // out as %0A.
        if (u <= 0x20 || u >= 0x7f)
            url += '%' + QByteArray::number(u, 16).toUpper().rightJustified(2, '0');
        else
            url += c;
    }
    return url;
}

// The values are positional, so their order has to match what THttpsClient::Limits expects.
THttpsClient::Limits limitsOf(const TSignerSettings &s) {
    return {s.requestTimeout, s.stallTimeout, s.uploadTimeout};
}

// Everything a call needs at its start.
TSignerSettings begin() {
    // Pinned before anything else, so the libraries stay loaded even when reading the settings or
    // the operation itself throws.
    pinDependencies();
    return TSignerSettings::load();
}

// 16 << 20 is 16 777 216 bytes (16 MiB). A file of exactly this size is still accepted, because
// readSmallFile refuses only larger ones.
constexpr qint64 kMaxMetadata = 16 << 20;

// The size is checked before the read, so a wrong path to a huge file does not fill the memory. On
// false, out keeps its old value. A file of zero bytes counts as read, so callers must be ready
// for empty content.
bool readSmallFile(const QString &path, QByteArray &out) {
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly) || f.size() > kMaxMetadata)
        return false;
    out = f.readAll();
    return true;
}

// QSaveFile writes to a temporary file and puts it in place of the target at commit(). When an
// earlier step of the chain fails, commit() is not reached and a file already at path stays as it
// was.
bool writeWhole(const QString &path, const QByteArray &bytes) {
    QSaveFile out(path);
    return !path.isEmpty() && out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() &&
           out.commit();
}

// Reads, gets the key, signs and writes, in that order. An unreadable input ends the call before
// keyFor can ask for a password, and outFile is touched only after the signature has been made.
// The key lives in this function alone and is released on return.
int signWith(const QString &inFile, const QString &outFile, const QByteArray &thumbprint,
             const TSignerSettings &settings) {
    QByteArray xml;
    if (!readSmallFile(inFile, xml)) {
        UserNotice::note(QStringLiteral("Nie można odczytać pliku %1.").arg(inFile));
        return VANTEL_SIGN_E_INPUT;
    }
    // keyFor replaces this value when it has a more exact reason; it is returned only when no key
    // came back.
    int status = VANTEL_SIGN_NO_CERTIFICATE;
    std::optional<TSigningKey> key = TCertSelection(settings).keyFor(thumbprint, status);
    if (!key)
        return status;

    QByteArray signedXml;
    try {
        // The signing time is taken in UTC, so it does not depend on the time zone of the
        // computer.
        signedXml = TXadesSigner::sign(xml, *key, QDateTime::currentDateTimeUtc());
    } catch (const TXadesSigner::Error &e) {
        UserNotice::note(
            QStringLiteral("Nie można podpisać pliku %1: %2").arg(inFile, QString::fromUtf8(e.what())));
        // input() tells a fault of the document from a failure of the signing itself, so the
        // caller knows whether another file could help.
        return e.input() ? VANTEL_SIGN_E_INPUT : VANTEL_SIGN_E_INTERNAL;
    } catch (const ECertRefused &e) {
        // A refusal raised while signing, after the key was opened, gets its own code and is told
        // in its own words.
        UserNotice::note(e.why());
        return VANTEL_SIGN_E_CERTIFICATE;
    }
    if (!writeWhole(outFile, signedXml)) {
        UserNotice::note(QStringLiteral("Nie można zapisać pliku %1.").arg(outFile));
        return VANTEL_SIGN_E_WRITE;
    }
    return VANTEL_SIGN_OK;
}

// Turns the field that TAuthData refused into the code of the C interface. The switch has no
// default, so a compiler can warn about an enumerator added later; until it gets a case here, it
// ends as VANTEL_AUTH_E_INTERNAL.
int authStatus(TAuthData::Field field) {
    switch (field) {
    case TAuthData::Field::None:
        return VANTEL_AUTH_OK;
    case TAuthData::Field::Identifier:
        return VANTEL_AUTH_E_IDENTIFIER;
    case TAuthData::Field::FirstName:
        return VANTEL_AUTH_E_FIRST_NAME;
    case TAuthData::Field::Surname:
        return VANTEL_AUTH_E_SURNAME;
    case TAuthData::Field::BirthDate:
        return VANTEL_AUTH_E_BIRTH_DATE;
    case TAuthData::Field::Amount:
        return VANTEL_AUTH_E_AMOUNT;
    case TAuthData::Field::Document:
        return VANTEL_AUTH_E_DOCUMENT;
    }
    return VANTEL_AUTH_E_INTERNAL;
}

// Runs one operation and turns whatever it throws into onError, which each exported function picks
// from its own set of codes. The function is noexcept, so an exception that got past the catch
// would end the whole program. A lambda passed here needs one return type for all its returns,
// which is why the constants are wrapped in int().
template <class Work> int guardedCode(int onError, Work &&work) noexcept {
    try {
        return work();
    } catch (...) {
        return onError;
    }
}

// The counterpart of guardedCode for functions that return text: a failure looks to the caller
// like an empty answer.
template <class Work> const char16_t *guardedText(Work &&work) noexcept {
    try {
        return work();
    } catch (...) {
        try {
            return emptyAnswer();
        } catch (...) {
            // The literal needs no allocation, so this last resort cannot throw.
            return u"";
        }
    }
}

} // namespace

extern "C" {

// An empty text stands for an empty URL, a server that did not answer and an empty body alike. The
// HTTP status is not looked at, so the body of an error page is returned like any other.
VANTELSIGNXML_API const char16_t *HttpsGetUni(const char *url) {
    return guardedText([&] {
        const TSignerSettings settings = begin();
        const QByteArray u = urlArgument(url);
        if (u.isEmpty())
            return emptyAnswer();
        const THttpsClient::Answer a = THttpsClient(settings.caBundle, limitsOf(settings)).get(u);
        return a.answered ? answer(QString::fromUtf8(a.body)) : emptyAnswer();
    });
}

VANTELSIGNXML_API int DoJpkInitUploadFile(const char *folder, const char *jpkName, const char *metaName,
                                          const char *zipName, const char *aesName, const char *keyPath) {
    return guardedCode(VANTEL_INIT_E_INTERNAL, [&] {
        begin();
        // Has to live until run() has returned, since its destructor takes the message box sink
        // away.
        const DialogNotice::TWarningDialogs dialogs;
        TJpkInitUpload::Files files;
        files.folder = argument(folder);
        files.jpkName = argument(jpkName);
        files.metaName = argument(metaName);
        files.zipName = argument(zipName);
        files.aesName = argument(aesName);
        files.keyPath = argument(keyPath);
        return TJpkInitUpload::run(files);
    });
}

VANTELSIGNXML_API int DoJpkInitUploadFileWithAuthData(const char *folder, const char *jpkName,
                                                      const char *metaName, const char *zipName,
                                                      const char *aesName, const char *keyPath,
                                                      const char *authData) {
    return guardedCode(VANTEL_INIT_E_INTERNAL, [&] {
        begin();
        // Set up before the personal data is copied out of the caller's buffer, so it covers the
        // whole time the data is held here.
        const TCoreDumpGuard noDumps;
        const DialogNotice::TWarningDialogs dialogs;
        QByteArray given = bytesArgument(authData);
        TAuthData::Refusal refusal;
        // The caller's document is not passed on as it came: what goes into the upload is the one
        // rebuild() returns. An empty result means a refusal, and refusal.why then holds the text
        // for the user.
        QByteArray document = TAuthData::rebuild(given, &refusal);
        // Wiped before the result is looked at, so the early return below leaves no copy in given.
        signer::wipe(given);
        if (document.isEmpty()) {
            UserNotice::note(refusal.why);
            return int(VANTEL_INIT_E_AUTHDATA);
        }
        TJpkInitUpload::Files files;
        files.folder = argument(folder);
        files.jpkName = argument(jpkName);
        files.metaName = argument(metaName);
        files.zipName = argument(zipName);
        files.aesName = argument(aesName);
        files.keyPath = argument(keyPath);
        files.authData = document;
        const int status = TJpkInitUpload::run(files);
        // QByteArray shares its buffer between copies until one of them is changed, so wiping one
        // of the two need not clear the other. The status is kept in a variable so that both wipes
        // come after run().
        signer::wipe(files.authData);
        signer::wipe(document);
        return status;
    });
}

VANTELSIGNXML_API int BuildJpkAuthData(const char *identifier, const char *firstName, const char *surname,
                                       const char *birthDate, const char *amount, char *out, int outSize) {
    return guardedCode(VANTEL_AUTH_E_INTERNAL, [&] {
        begin();
        const TCoreDumpGuard noDumps;
        TAuthData::Refusal refusal;
        QByteArray document = TAuthData::build(argument(identifier), argument(firstName), argument(surname),
                                               argument(birthDate), argument(amount), &refusal);
        if (document.isEmpty()) {
            UserNotice::note(refusal.why);
            // The field named in the refusal becomes the code, so the program can lead the user to
            // the entry that needs correcting.
            return authStatus(refusal.field);
        }
        int status = VANTEL_AUTH_OK;
        // One byte more than the document is needed for the closing zero: a document of 300 bytes
        // fits when outSize is 301, but not when it is 300. A null out gives the same code, and
        // nothing is written in either case; the document is never cut short.
        if (!out || outSize <= document.size()) {
            status = VANTEL_AUTH_E_BUFFER;
        } else {
            std::memcpy(out, document.constData(), size_t(document.size()));
            out[document.size()] = '\0';
        }
        // Reached whether or not the document fitted, which is why the branches above set status
        // instead of returning.
        signer::wipe(document);
        return status;
    });
}

// Unknown is an answer about a file that was read and has its own code. Unreadable leaves the
// switch and shares VANTEL_TAXPAYER_E_FILE with an exception.
VANTELSIGNXML_API int JpkTaxpayerKind(const char *jpkFile) {
    return guardedCode(VANTEL_TAXPAYER_E_FILE, [&] {
        begin();
        switch (TAuthData::taxpayerOf(argument(jpkFile))) {
        case TAuthData::Taxpayer::NaturalPerson:
            return int(VANTEL_TAXPAYER_NATURAL_PERSON);
        case TAuthData::Taxpayer::NotNaturalPerson:
            return int(VANTEL_TAXPAYER_NOT_NATURAL_PERSON);
        case TAuthData::Taxpayer::Unknown:
            return int(VANTEL_TAXPAYER_UNKNOWN);
        case TAuthData::Taxpayer::Unreadable:
            break;
        }
        return int(VANTEL_TAXPAYER_E_FILE);
    });
}

VANTELSIGNXML_API int DoExportUnsignedMetadata(const char *metaFile, const char *outFile) {
    return guardedCode(VANTEL_EXPORT_E_INTERNAL, [&] {
        begin();
        QByteArray meta;
        if (!readSmallFile(argument(metaFile), meta)) {
            UserNotice::note(QStringLiteral("Nie można odczytać pliku %1.").arg(argument(metaFile)));
            return int(VANTEL_EXPORT_E_INPUT);
        }
        QString why;
        // Only a check: meta is not changed by it, and the file written below holds the same bytes
        // that were read.
        if (!TSignedMetadata::isUnsigned(meta, &why)) {
            UserNotice::note(why);
            return int(VANTEL_EXPORT_E_INPUT);
        }
        if (!writeWhole(argument(outFile), meta)) {
            UserNotice::note(QStringLiteral("Nie można zapisać pliku %1.").arg(argument(outFile)));
            return int(VANTEL_EXPORT_E_WRITE);
        }
        return int(VANTEL_EXPORT_OK);
    });
}

VANTELSIGNXML_API int DoImportSignedMetadata(const char *exportedFile, const char *signedFile,
                                             const char *outFile) {
    return guardedCode(VANTEL_IMPORT_E_INTERNAL, [&] {
        begin();
        QByteArray exported, signedBytes;
        // Read first, so when neither file can be read the caller gets VANTEL_IMPORT_E_EXPORTED.
        if (!readSmallFile(argument(exportedFile), exported)) {
            UserNotice::note(QStringLiteral("Nie można odczytać pliku %1.").arg(argument(exportedFile)));
            return int(VANTEL_IMPORT_E_EXPORTED);
        }
        if (!readSmallFile(argument(signedFile), signedBytes)) {
            UserNotice::note(QStringLiteral("Nie można odczytać pliku %1.").arg(argument(signedFile)));
            return int(VANTEL_IMPORT_E_INPUT);
        }
        // Compares the file signed elsewhere with the metadata that was exported, so a signature
        // over some other metadata is refused with a code of its own.
        const TSignedMetadata::Result r = TSignedMetadata::check(exported, signedBytes);
        // The reason is told once here; the switch then only picks the code.
        if (r.verdict != TSignedMetadata::Verdict::Ok)
            UserNotice::note(r.why);
        switch (r.verdict) {
        case TSignedMetadata::Verdict::Ok:
            break;
        case TSignedMetadata::Verdict::NotXml:
            return int(VANTEL_IMPORT_E_INPUT);
        case TSignedMetadata::Verdict::NotSigned:
            return int(VANTEL_IMPORT_E_NOT_SIGNED);
        case TSignedMetadata::Verdict::BadSignature:
            return int(VANTEL_IMPORT_E_SIGNATURE);
        case TSignedMetadata::Verdict::OtherMetadata:
            return int(VANTEL_IMPORT_E_OTHER_METADATA);
        }
        // The signed bytes are written as they were read. Parsing and writing the XML anew could
        // change it and break the signature.
        if (!writeWhole(argument(outFile), signedBytes)) {
            UserNotice::note(QStringLiteral("Nie można zapisać pliku %1.").arg(argument(outFile)));
            return int(VANTEL_IMPORT_E_WRITE);
        }
        return int(VANTEL_IMPORT_OK);
    });
}

VANTELSIGNXML_API const char16_t *SendStreamHttpsUni(const char *url, const char *file) {
    return guardedText([&] {
        const TSignerSettings settings = begin();
        const QByteArray u = urlArgument(url);
        QByteArray body;
        if (u.isEmpty() || !readSmallFile(argument(file), body)) {
            UserNotice::note(QStringLiteral("Nie można odczytać pliku %1.").arg(argument(file)));
            return emptyAnswer();
        }
        const THttpsClient::Answer a =
            THttpsClient(settings.caBundle, limitsOf(settings)).post(u, body, "application/xml");
        if (!a.answered)
            return emptyAnswer();
        // Only the body of a 200 answer is remembered for the upload headers. With another status
        // the body still goes back to the caller, who can read the server's reason from it.
        if (a.status == 200)
            UploadHeaders::rememberAnswer(a.body);
        return answer(QString::fromUtf8(a.body));
    });
}

VANTELSIGNXML_API int DoSignXMLFile(const char *inFile, const char *outFile) {
    return guardedCode(VANTEL_SIGN_E_INTERNAL, [&] {
        const TSignerSettings settings = begin();
        const TCoreDumpGuard noDumps;
        // A choice made earlier in this run is used again without a question; the chooser route is
        // taken only when there is none.
        QByteArray id = TCertSelection::lastChosen();
        if (id.isEmpty())
            id = TCertSelection(settings).select().section(QLatin1Char('#'), 0, 0).toLatin1();
        // Still empty here means that select() gave no choice either.
        if (id.isEmpty())
            return int(VANTEL_SIGN_NO_CERTIFICATE);
        return signWith(argument(inFile), argument(outFile), id, settings);
    });
}

VANTELSIGNXML_API int DoSignXMLFile_WithSerial(const char *inFile, const char *outFile, const char *certId) {
    return guardedCode(VANTEL_SIGN_E_INTERNAL, [&] {
        const TSignerSettings settings = begin();
        const TCoreDumpGuard noDumps;
        // Despite the function's name, the identifier is passed on as a thumbprint. A blank one
        // ends the call; unlike DoSignXMLFile, this function neither opens the chooser nor falls
        // back on the last choice.
        const QByteArray id = argument(certId).toLatin1();
        if (id.trimmed().isEmpty())
            return int(VANTEL_SIGN_NO_CERTIFICATE);
        return signWith(argument(inFile), argument(outFile), id, settings);
    });
}

// select() also remembers the choice, so a DoSignXMLFile later in the same run signs with it
// without opening the chooser again. An empty text means that nothing was chosen.
VANTELSIGNXML_API const char16_t *SelectX509Certificate(void) {
    return guardedText([&] {
        const TSignerSettings settings = begin();
        const TCoreDumpGuard noDumps;
        return answer(TCertSelection(settings).select());
    });
}

VANTELSIGNXML_API int SendJpkBlobToAzure(const char *url, const char *file) {
    return guardedCode(VANTEL_BLOB_E_INTERNAL, [&] {
        const TSignerSettings settings = begin();
        const QByteArray u = urlArgument(url);
        const QString path = argument(file);
        // isFile() is false for a missing file, a folder and an empty path, so these end here
        // before the server is contacted.
        if (u.isEmpty() || !QFileInfo(path).isFile()) {
            UserNotice::note(QStringLiteral("Brak pliku %1 lub adresu wysyłki.").arg(path));
            return int(VANTEL_BLOB_E_FILE);
        }
        // The client gets the path instead of the content, so the kMaxMetadata limit of
        // readSmallFile does not apply to this upload.
        const THttpsClient::Answer a = THttpsClient(settings.caBundle, limitsOf(settings))
                                           .putFile(u, path, UploadHeaders::forUpload(u, path));
        // No answer at all is kept apart from a refusal by the server, which has its own code and
        // tells the HTTP status.
        if (!a.answered)
            return int(VANTEL_BLOB_E_NETWORK);
        // 201 is what the blob service returns for a stored blob; a plain 200 is taken as success
        // too.
        if (a.status == 201 || a.status == 200)
            return int(VANTEL_BLOB_OK);
        UserNotice::note(QStringLiteral("Serwer odrzucił plik %1: HTTP %2").arg(path).arg(a.status));
        return int(VANTEL_BLOB_E_HTTP);
    });
}

} // extern "C"
