/*
 * Sends one JPK file to the ministry's gateway in five stages: pack and encrypt, authenticate the
 * metadata, post it, upload the encrypted file, finish the transfer. One TSendState carries the
 * file names, the gateway's answer and the message from stage to stage, and each stage starts only
 * when the one before succeeded and its progress was recorded. The work can also be split for
 * signing elsewhere: exportUnsigned does stage 1 and keeps its parts in a folder, and sendSigned
 * takes up from there with the signed file. All three entry points hold a lock in the work folder,
 * because they share it and clear it.
 */
#include "submission/CodeAndSendDoc.h"

#include "signer/VantelSignXML.h"
#include "submission/DllLib.h"
#include "submission/FormPost.h"
#include "submission/PendingSignature.h"
#include "submission/Secret.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QRegularExpression>
#include <QUrl>

#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kBlanks19 = QString(19, QLatin1Char(' '));

QString pack(const QString &text) {
    return TdllLib::PackUtf8(text);
}

// A folder that only its owner, this user, can enter.
bool privateFolder(const QString &path) {
    // lstat looks at the entry itself, so a symbolic link fails the S_ISDIR test even when it
    // leads to a folder of this user.
    struct stat st {};
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    // The mask 077 covers the rights of group and others: mode 0700 leaves 0 and passes, 0750
    // leaves 050 and fails.
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

} // namespace

TCodeAndSendDoc::TCodeAndSendDoc(const TGatewaySettings &settings, const QString &workFolder,
                                 TDecision confirmTestSend, QObject *parent)
    : QObject(parent), settings_(settings), confirm_(std::move(confirmTestSend)) {
    // File names are later joined straight onto workFolder_, hence the closing slash. An empty
    // path stays empty on purpose: it is the sign that no private folder could be had, and every
    // send tests it before anything else.
    workFolder_ = workFolder.isEmpty() ? DefaultWorkFolder() : workFolder;
    if (!workFolder_.isEmpty() && !workFolder_.endsWith(QLatin1Char('/')))
        workFolder_ += QLatin1Char('/');
    if (!workFolder_.isEmpty())
        QDir().mkpath(workFolder_);
}

TCodeAndSendDoc::~TCodeAndSendDoc() = default;

// Finds or makes a private folder for this user and, with a scope, a subfolder of it for that
// scope. Returns the path with a closing slash, or empty text when no folder passes the check.
QString TCodeAndSendDoc::DefaultWorkFolder(const QString &scope) {
    const QString fixed = QDir::tempPath() + QStringLiteral("/Taliron-") + QString::number(getuid());
    const QByteArray name = QFile::encodeName(fixed);
    // EEXIST is no failure, as the folder may remain from an earlier run. It proves nothing about
    // the owner or the rights, though, so privateFolder decides next.
    if (mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    QString base;
    if (privateFolder(fixed)) {
        base = fixed + QLatin1Char('/');
    } else {
        // Someone else's folder under our name: a fresh one of our own instead.
        QByteArray pattern = name + "-XXXXXX";
        // mkdtemp writes the chosen letters over the X's in pattern's own buffer and makes the
        // folder with mode 0700, so pattern holds the real name afterwards.
        if (!mkdtemp(pattern.data()))
            return QString();
        base = QFile::decodeName(pattern) + QLatin1Char('/');
    }
    if (scope.isEmpty())
        return base;
    // The same scope gives the same folder each time, whatever characters it holds: 16 hex digits,
    // the first 8 bytes of the hash, are a plain file name.
    const QString own =
        base + QString::fromLatin1(
                   QCryptographicHash::hash(scope.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    if (mkdir(QFile::encodeName(own).constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    // The subfolder has to pass the same check as its parent, but there is no fallback for it: a
    // failure gives empty text.
    return privateFolder(own) ? own + QLatin1Char('/') : QString();
}

QString TCodeAndSendDoc::ConfirmTestText() {
    return QStringLiteral(
        " Za chwilę wyślesz scalony plik JPK \r\n na serwer testowy Ministerstwa Finansów. \r\n "
        "Sprawdzisz w ten sposób, czy plik JPK\r\n jest poprawny i czy zostanie przyjęty.\r\n "
        "Bez obaw, nie niesie to ze sobą \r\n żadnych konsekwencji, to tylko test.\r\n "
        "Wysyłać?");
}

QString TCodeAndSendDoc::MsgStage1Generate() {
    return kBlanks19 + QStringLiteral("Błąd na etapie 1/5 (generowanie pliku \"*.aes\" z metadanymi)");
}
QString TCodeAndSendDoc::MsgStage1Save() {
    return kBlanks19 + QStringLiteral("Błąd na etapie 1/5 (zapisywanie pliku \"*.aes\" z metadanymi)");
}
QString TCodeAndSendDoc::MsgStage2NoCertificate() {
    return QStringLiteral("Błąd na etapie 2/5 (podpisywanie metadanych) - nie wybrano certyfikatu");
}
QString TCodeAndSendDoc::MsgStage2() {
    return QStringLiteral("Błąd na etapie 2/5 (podpisywanie metadanych)");
}
QString TCodeAndSendDoc::MsgStage2NoFile() {
    return QStringLiteral(
        "Błąd na etapie 2/5 (podpisywanie metadanych) - nie wygenerował się podpisany plik \"*.xades\"");
}
QString TCodeAndSendDoc::MsgStage1AuthData() {
    return kBlanks19 + QStringLiteral("Błąd na etapie 1/5 (dane autoryzujące) - dane autoryzujące nie są "
                                      "dokumentem DaneAutoryzujace zgodnym ze schematem SIG-2008 (NIP lub "
                                      "PESEL, pierwsze imię, nazwisko, data urodzenia, kwota)");
}
QString TCodeAndSendDoc::MsgExportWrite(const QString &file) {
    return QStringLiteral("Błąd na etapie 2/5 (eksport metadanych do podpisu) - nie można zapisać pliku \"") +
           file + QStringLiteral("\"; niczego nie wysłano.");
}
QString TCodeAndSendDoc::MsgExportKeep() {
    return QStringLiteral("Błąd na etapie 2/5 (eksport metadanych do podpisu) - nie można przechować "
                          "zaszyfrowanych danych w prywatnym folderze programu; niczego nie wysłano.");
}
QString TCodeAndSendDoc::MsgImport(int status, const QString &file) {
    const QString head = QStringLiteral("Błąd na etapie 2/5 (import podpisanych metadanych) - ");
    const QString tail = QStringLiteral(" Niczego nie wysłano; wysyłka nadal czeka na podpis.");
    switch (status) {
    case VANTEL_IMPORT_E_INPUT:
        return head + QStringLiteral("nie można odczytać pliku \"%1\" jako XML.").arg(file) + tail;
    case VANTEL_IMPORT_E_NOT_SIGNED:
        return head +
               QStringLiteral("plik \"%1\" nie jest podpisany: podpisz go profilem zaufanym i pobierz "
                              "podpisany plik.")
                   .arg(file) +
               tail;
    case VANTEL_IMPORT_E_SIGNATURE:
        return head +
               QStringLiteral("podpis w pliku \"%1\" nie jest poprawny (więcej niż jeden podpis, podpis "
                              "zewnętrzny, nie obejmuje całych metadanych albo nie zgadza się z "
                              "treścią - plik zmieniono po podpisaniu).")
                   .arg(file) +
               tail;
    case VANTEL_IMPORT_E_OTHER_METADATA:
        return head +
               QStringLiteral("plik \"%1\" podpisuje inne metadane niż wyeksportowane do podpisu dla tego "
                              "dokumentu (inny dokument albo wcześniejszy eksport). Podpisz plik "
                              "wyeksportowany ostatnio.")
                   .arg(file) +
               tail;
    // The only case without the tail. With the exported metadata gone, the signed file has nothing
    // to be compared with, so the user is told to export again and not that the send still waits.
    case VANTEL_IMPORT_E_EXPORTED:
        return head +
               QStringLiteral("brak wyeksportowanych metadanych tej wysyłki w prywatnym folderze programu "
                              "(usunięto je albo eksport zrobiono na innym stanowisku); wyeksportuj "
                              "dokument do podpisu ponownie.");
    case VANTEL_IMPORT_E_WRITE:
        return head +
               QStringLiteral("nie można zapisać podpisanych metadanych w prywatnym folderze programu.") +
               tail;
    // Also takes the -1 that sendSigned sets when the library call throws.
    default:
        return head + QStringLiteral("biblioteka podpisu nie sprawdziła pliku \"%1\".").arg(file) + tail;
    }
}
QString TCodeAndSendDoc::MsgStage3Data() {
    return QStringLiteral("Błąd na etapie 3/5 (wysyłanie podpisanych metadanych) - (niepoprawne dane)");
}
QString TCodeAndSendDoc::MsgStage3Server() {
    return QStringLiteral("Błąd na etapie 3/5 (wysyłanie podpisanych metadanych) - (błąd serwera MF lub błąd "
                          "łączy). Spróbuj ponownie później.");
}
QString TCodeAndSendDoc::MsgStage4() {
    return QStringLiteral("Błąd na etapie 4/5 (wysyłanie danych) - (błąd serwera MF lub błąd łączy). Spróbuj "
                          "ponownie później.");
}
QString TCodeAndSendDoc::MsgStage5() {
    return QStringLiteral("Błąd na etapie 5/5 (finalizacja transmisji do MF)");
}
QString TCodeAndSendDoc::MsgStage5Error(const QString &error) {
    return QStringLiteral("Błąd na etapie 5/5 (finalizacja transmisji do MF): - ") + error;
}

QString TCodeAndSendDoc::MsgStage3Reference(const QString &given) {
    return MsgStage3Server() +
           QStringLiteral(" Bramka podała numer referencyjny w niepoprawnej postaci: \"") + Shown(given) +
           QStringLiteral("\" (oczekiwano 32 znaków szesnastkowych); niczego nie zapisano.");
}
QString TCodeAndSendDoc::MsgStage3Address(const QString &given) {
    return MsgStage3Server() + QStringLiteral(" Adres wysyłki danych nie jest adresem https: \"") +
           Shown(given) + QStringLiteral("\"; dane nie zostały wysłane.");
}
QString TCodeAndSendDoc::MsgStage3Duplicate(const QString &original) {
    return QStringLiteral("Błąd na etapie 3/5 (wysyłanie podpisanych metadanych) - bramka zgłosiła "
                          "duplikat (kod 170): ten dokument złożono już pod numerem referencyjnym ") +
           original;
}
QString TCodeAndSendDoc::MsgCancelledWait() {
    return QStringLiteral("Wysyłkę anulowano w czasie oczekiwania na zakończenie innej wysyłki; niczego "
                          "nie wysłano.");
}
QString TCodeAndSendDoc::MsgWaiting() {
    return QStringLiteral("Czekam na zakończenie innej wysyłki z tej bazy danych …");
}

bool TCodeAndSendDoc::IsReferenceNumber(const QString &text) {
    static const QRegularExpression form(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    return form.match(text).hasMatch();
}

// Makes text from the gateway fit for a one-line message: a character that cannot be printed, such
// as a line break, becomes "?", and a text of 100 characters is cut to 64 and an ellipsis.
QString TCodeAndSendDoc::Shown(const QString &text) {
    QString out;
    for (const QChar c : text) {
        if (out.size() >= 64) {
            out += QStringLiteral("…");
            break;
        }
        out += c.isPrint() ? c : QChar(u'?');
    }
    return out;
}

// Closes a stage. The number is set first, so that the handler sees the stage it is to record.
// When recording throws, the result is false and the caller's chain of && ends: if stage 3 cannot
// be stored, the encrypted file is not uploaded.
bool TCodeAndSendDoc::Completed(TSendState &s, int stage) {
    s.stage = stage;
    try {
        if (stageDone_)
            stageDone_(s);
    } catch (const std::exception &e) {
        s.message = QStringLiteral("Nie zapisano postępu wysyłki w bazie danych (etap %1/5): %2")
                        .arg(stage)
                        .arg(QString::fromUtf8(e.what()));
        return false;
    }
    // Called outside the try block and only after the progress was recorded, so an exception from
    // the hook goes up to the caller of the send.
    if (faultHook_)
        faultHook_(s);
    return true;
}

bool TCodeAndSendDoc::TakeTurn(QLockFile &lock, TSendState &s) {
    // Sends of one database take turns in its work folder; a lock left by
    // a process that died is taken over.
    lock.setStaleLockTime(0);
    bool told = false;
    // Each round waits up to 500 ms, then asks waiting_ whether to go on; without that handler the
    // wait lasts until the lock is free. A lock error other than "held by someone" ends the wait
    // at once. Stage 0 is signalled a single time, after the first round that failed.
    while (!lock.tryLock(500)) {
        if (lock.error() != QLockFile::LockFailedError || (waiting_ && !waiting_())) {
            s.message = MsgCancelledWait();
            return false;
        }
        if (!told)
            emit stageStarted(0);
        told = true;
    }
    return true;
}

// Settles the name and folder that the later steps build their paths from. completeBaseName drops
// just the last extension, so "JPK.2024.xml" gives "JPK.2024". On return, copied names a file the
// caller must remove, or is empty when there is none.
bool TCodeAndSendDoc::PlaceSource(const QString &sJPKFile, TSendState &s, QString &copied) {
    const QFileInfo source(sJPKFile);
    s.name = source.completeBaseName();
    s.folder = workFolder_;
    // A source already in place under the expected name is used as it is. Copying would first
    // remove the target, which here is the source itself, and leaving copied empty keeps the
    // caller from deleting it at the end.
    if (QDir(source.absolutePath()) == QDir(workFolder_) &&
        source.fileName() == s.name + QStringLiteral(".xml"))
        return true;
    copied = s.work(QStringLiteral(".xml"));
    // QFile::copy does not overwrite, so a file left from an earlier send would make it fail.
    QFile::remove(copied);
    if (QFile::copy(source.absoluteFilePath(), copied))
        return true;
    copied.clear();
    return false;
}

// Runs all five stages for one file. The result is true only when each stage succeeded and was
// recorded; outMessage gets the text of the step that failed.
bool TCodeAndSendDoc::sendJPK(const QString &sJPKFile, QString &outMessage, bool test) {
    // Every send starts afresh: a message belongs to the send that failed.
    state_ = TSendState();
    TSendState &s = state_;
    s.test = test;

    if (workFolder_.isEmpty()) {
        s.message = MsgStage1Generate();
        outMessage = s.message;
        return false;
    }
    // The lock is held until the function returns, so the clearing of stale files and the final
    // clean-up both happen while no other send uses the folder.
    QLockFile lock(workFolder_ + QStringLiteral(".send.lock"));
    if (!TakeTurn(lock, s)) {
        outMessage = s.message;
        return false;
    }

    QString copied;
    // This has to come before DeleteStaleFiles, which looks in s.folder, and that is set here even
    // when the copying fails.
    const bool ready = PlaceSource(sJPKFile, s, copied);
    DeleteStaleFiles(s);
    bool ok = ready && PrepareUploadFiles(s);
    if (!ready)
        s.message = MsgStage1Generate();
    // The first false skips every later call, so s.message still holds the text of the step that
    // failed when it is handed out below.
    ok = ok && Completed(s, 1) && AuthenticateMetadata(s) && Completed(s, 2);
    // The flag is cleared before the question, so it is asked once and not for every document of a
    // batch. A "no" ends the send before anything reaches the gateway, and no message is set for
    // it here.
    if (ok && s.test && isTestTransaction) {
        isTestTransaction = false;
        ok = ConfirmTestSend();
    }
    ok = ok && SendSignedMetadata(s) && Completed(s, 3);
    ok = ok && SendEncryptedFile(s) && Completed(s, 4);
    ok = ok && FinishTransfer(s) && Completed(s, 5);
    // Reached after a failed step as well as after success, so neither leaves encrypted parts or
    // metadata behind.
    DeleteWorkFiles(s);
    if (!copied.isEmpty())
        QFile::remove(copied);
    outMessage = s.message;
    return ok;
}

// Does stage 1, keeps the metadata and the encrypted file in keepFolder, and writes the metadata
// to outFile for signing. Nothing is sent, and stage 2 is announced but not recorded as done:
// sendSigned completes it once the signed file is back.
bool TCodeAndSendDoc::exportUnsigned(const QString &sJPKFile, const QString &keepFolder,
                                     const QString &outFile, QString &outMessage, bool test) {
    state_ = TSendState();
    TSendState &s = state_;
    s.test = test;
    if (workFolder_.isEmpty() || keepFolder.isEmpty()) {
        s.message = workFolder_.isEmpty() ? MsgStage1Generate() : MsgExportKeep();
        outMessage = s.message;
        return false;
    }
    QLockFile lock(workFolder_ + QStringLiteral(".send.lock"));
    if (!TakeTurn(lock, s)) {
        outMessage = s.message;
        return false;
    }
    // The metadata carries no authorization data: the signature stands for them.
    const std::shared_ptr<const TSecret> auth = std::exchange(authData_, nullptr);
    QString copied;
    const bool ready = PlaceSource(sJPKFile, s, copied);
    DeleteStaleFiles(s);
    bool ok = ready && PrepareUploadFiles(s);
    // PrepareUploadFiles chooses its library call by authData_, which is why it was set aside for
    // that one call. It is put back whether the call succeeded or not, so later sends by this
    // object still have it.
    authData_ = auth;
    if (!ready)
        s.message = MsgStage1Generate();
    ok = ok && Completed(s, 1);
    if (ok) {
        emit stageStarted(2);
        // Kept first, then given to the user: a file out for signing always
        // has its parts to come back to.
        for (const char *suffix : {".upload.xml", ".zip.aes"}) {
            const QString from = s.work(QLatin1String(suffix));
            // The name is joined straight onto the folder, so keepFolder has to end with a slash
            // here: "keep/7" and "JPK" would give "keep/7JPK.upload.xml", outside the folder.
            // sendSigned adds the slash itself.
            const QString to = keepFolder + s.name + QLatin1String(suffix);
            // An earlier export of the same document may have left this file, and QFile::copy
            // would not replace it.
            QFile::remove(to);
            if (!QFile::copy(from, to) ||
                !QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
                ok = false;
                s.message = MsgExportKeep();
                break;
            }
        }
        int result = -1;
        if (ok) {
            try {
                // Exported from the kept copy, not from the work folder, because the kept copy is
                // what sendSigned later compares the signed file with.
                result = TdllLib::DoExportUnsignedMetadata(
                    pack(keepFolder + s.name + QStringLiteral(".upload.xml")), pack(outFile));
            } catch (...) {
                result = -1;
            }
            if (result != VANTEL_EXPORT_OK) {
                ok = false;
                s.message = MsgExportWrite(outFile);
            }
        }
        // Both parts go when either the keeping or the export failed, so no half of an export
        // stays behind to be taken for one that awaits its signature.
        if (!ok)
            for (const char *suffix : {".upload.xml", ".zip.aes"})
                QFile::remove(keepFolder + s.name + QLatin1String(suffix));
    }
    DeleteWorkFiles(s);
    if (!copied.isEmpty())
        QFile::remove(copied);
    outMessage = s.message;
    return ok;
}

// Finishes a send begun by exportUnsigned: checks the user's signed file against the kept
// metadata, then runs stages 3 to 5 with the encrypted file made at the export.
bool TCodeAndSendDoc::sendSigned(const QString &keepFolder, const QString &signedFile, QString &outMessage,
                                 bool test) {
    state_ = TSendState();
    TSendState &s = state_;
    s.test = test;
    // The state points at the kept folder instead of the work folder, so the shared stage methods
    // find the kept ".zip.aes" without knowing about the split.
    s.folder = keepFolder.endsWith(QLatin1Char('/')) ? keepFolder : keepFolder + QLatin1Char('/');
    s.name = TPendingSignature::KeptName(s.folder);
    // Stage 1 was done at the export.
    s.stage = 1;
    // With no kept name there is nothing to import against, so the text for missing exported
    // metadata is used without calling the library.
    if (workFolder_.isEmpty() || s.name.isEmpty()) {
        s.message = MsgImport(VANTEL_IMPORT_E_EXPORTED, signedFile);
        outMessage = s.message;
        return false;
    }
    // The lock lies in the work folder although the files do not, so that these sends take turns
    // with the ones made by sendJPK and exportUnsigned.
    QLockFile lock(workFolder_ + QStringLiteral(".send.lock"));
    if (!TakeTurn(lock, s)) {
        outMessage = s.message;
        return false;
    }
    emit stageStarted(2);
    const QString taken = s.work(QStringLiteral(".upload.signed.xml"));
    // Removed beforehand so that the existence test after the import can only be met by a file
    // this import wrote.
    QFile::remove(taken);
    int result = -1;
    try {
        result = TdllLib::DoImportSignedMetadata(pack(s.work(QStringLiteral(".upload.xml"))),
                                                 pack(signedFile), pack(taken));
    } catch (...) {
        result = -1;
    }
    // Success needs both the status and the file. A good status without a file gets the default
    // text of MsgImport.
    if (result != VANTEL_IMPORT_OK || !QFileInfo::exists(taken)) {
        QFile::remove(taken);
        s.message = MsgImport(result, signedFile);
        outMessage = s.message;
        return false;
    }
    s.metadata = taken;
    bool ok = Completed(s, 2);
    if (ok && s.test && isTestTransaction) {
        isTestTransaction = false;
        ok = ConfirmTestSend();
    }
    ok = ok && SendSignedMetadata(s) && Completed(s, 3);
    ok = ok && SendEncryptedFile(s) && Completed(s, 4);
    ok = ok && FinishTransfer(s) && Completed(s, 5);
    // The kept parts are not removed here, whatever the outcome, so after a failure in stages 3 to
    // 5 they are still there for another try.
    outMessage = s.message;
    return ok;
}

// Lists the leftovers of any send in the folder, not just of s.name, which is why the callers must
// hold the lock. A mask has to fit the whole name: "*.zip" does not take in "a.zip.aes", so each
// kind has its own.
QStringList TCodeAndSendDoc::ListStaleFiles(const TSendState &s) const {
    QStringList files;
    const QDir dir(s.folder);
    for (const char *mask : {"*.zip", "*.zip.aes", "*.upload.xml", "*.upload.xades.xml"})
        for (const QString &name : dir.entryList({QLatin1String(mask)}, QDir::Files | QDir::Hidden))
            files << dir.absoluteFilePath(name);
    return files;
}

void TCodeAndSendDoc::DeleteStaleFiles(const TSendState &s) {
    for (const QString &file : ListStaleFiles(s))
        QFile::remove(file);
}

// Takes only the files of this send. The ".xml" is left out because it may be the user's own
// source used in place; a copy is removed by the caller through copied.
void TCodeAndSendDoc::DeleteWorkFiles(const TSendState &s) {
    for (const char *suffix : {".zip", ".zip.aes", ".upload.xml", ".upload.xades.xml"})
        QFile::remove(s.work(QLatin1String(suffix)));
}

// Stage 1: packs the source, then has the library encrypt the archive and write the metadata, with
// the authorization data inside when there are any.
bool TCodeAndSendDoc::PrepareUploadFiles(TSendState &s) {
    emit stageStarted(1);
    // The key file follows the same test flag as the gateway address in the later stages, so the
    // file is encrypted for the gateway it is sent to.
    const QString key = settings_.keyFile(s.test);
    // Old output is removed first; otherwise a leftover ".zip.aes" could pass the existence test
    // at the end.
    QFile::remove(s.work(QStringLiteral(".zip")));
    QFile::remove(s.work(QStringLiteral(".zip.aes")));
    int result = -1;
    try {
        TdllLib::GetEDeklDLLFunction(QStringLiteral("ZipContent_ext"), s.folder,
                                     s.work(QStringLiteral(".xml")), s.work(QStringLiteral(".zip")));
        if (authData_)
            result = TdllLib::DoJpkInitUploadFileWithAuthData(
                pack(s.folder), pack(s.name + QStringLiteral(".xml")),
                pack(s.name + QStringLiteral(".upload.xml")), pack(s.name + QStringLiteral(".zip")),
                pack(s.name + QStringLiteral(".zip.aes")), pack(key), authData_->data());
        else
            result = TdllLib::DoJpkInitUploadFile(pack(s.folder), pack(s.name + QStringLiteral(".xml")),
                                                  pack(s.name + QStringLiteral(".upload.xml")),
                                                  pack(s.name + QStringLiteral(".zip")),
                                                  pack(s.name + QStringLiteral(".zip.aes")), pack(key));
    } catch (...) {
        result = -1;
    }
    // Tested before the general case, since this status is nonzero too and would otherwise get the
    // text that says nothing about the person's data.
    if (result == VANTEL_INIT_E_AUTHDATA) {
        s.message = MsgStage1AuthData();
        return false;
    }
    if (result != 0) {
        s.message = MsgStage1Generate();
        return false;
    }
    if (!QFileInfo::exists(s.work(QStringLiteral(".zip.aes")))) {
        s.message = MsgStage1Save();
        return false;
    }
    return true;
}

void TCodeAndSendDoc::ChooseCertificate() {
    if (certificate)
        return;
    // An unset value means that nobody was asked yet, an empty list that asking gave nothing. It
    // is set before the call, and the early return above then keeps the same choice for later
    // documents.
    certificate = QStringList();
    try {
        certificate = TdllLib::GetCert();
    } catch (...) {
        certificate = QStringList();
    }
}

bool TCodeAndSendDoc::AuthenticateMetadata(TSendState &s) {
    if (!authData_)
        return SignUploadMetadata(s);
    // The authorization data stand in for the signature: the metadata goes as it is.
    emit stageStarted(2);
    s.metadata = s.work(QStringLiteral(".upload.xml"));
    return true;
}

// Stage 2 with a certificate: asks for one if none was chosen yet, signs the metadata into a
// ".xades.xml" file and makes that the file to be posted. Result 1 stands for "no certificate",
// whether it comes from the empty choice here or from the library.
bool TCodeAndSendDoc::SignUploadMetadata(TSendState &s) {
    emit stageStarted(2);
    QFile::remove(s.work(QStringLiteral(".upload.xades.xml")));
    int result = 0;
    if (!certificate) {
        ChooseCertificate();
        if (certificate->isEmpty())
            result = 1;
    }
    if (result != 1) {
        // The identifier follows the last "$": descriptions may hold one.
        QString id;
        if (!certificate->isEmpty()) {
            const QString &line = certificate->last();
            // The last line of the choice is the one read. "Firma $1$AB12" gives "AB12"; a line
            // without "$" gives an empty identifier.
            const qsizetype at = line.lastIndexOf(QLatin1Char('$'));
            id = at < 0 ? QString() : line.mid(at + 1);
        }
        try {
            result = TdllLib::DoSignXMLFile2(pack(s.work(QStringLiteral(".upload.xml"))),
                                             pack(s.work(QStringLiteral(".upload.xades.xml"))), pack(id));
        } catch (...) {
            result = -1;
        }
    }
    if (result == 1) {
        s.message = MsgStage2NoCertificate();
        return false;
    }
    if (result != 0) {
        s.message = MsgStage2();
        return false;
    }
    if (!QFileInfo::exists(s.work(QStringLiteral(".upload.xades.xml")))) {
        s.message = MsgStage2NoFile();
        return false;
    }
    s.metadata = s.work(QStringLiteral(".upload.xades.xml"));
    return true;
}

// Without a handler the answer is yes, so a caller that has nobody to ask is not stopped.
bool TCodeAndSendDoc::ConfirmTestSend() {
    return !confirm_ || confirm_(ConfirmTestText());
}

// Stage 3: posts the metadata and takes from the answer what stages 4 and 5 need, the upload
// address, the blob name and the reference number.
bool TCodeAndSendDoc::SendSignedMetadata(TSendState &s) {
    emit stageStarted(3);
    QString url = settings_.baseUrl(s.test) + QStringLiteral("/api/Storage/InitUploadSigned");
    // The test gateway would otherwise insist on a qualified signature.
    if (s.test)
        url += QStringLiteral("?enableValidateQualifiedSignature=false");
    bool read = false;
    try {
        const QString answer = TdllLib::SendStreamHttpsUni(pack(url), pack(s.metadata));
        read = ReadUploadAnswer(answer, s);
    } catch (...) {
        s.message = MsgStage3Data();
        return false;
    }
    // Has to come before the test of read: a refusal need not carry an upload address, so read may
    // be false and the number of the earlier submission would be lost in the general server text.
    // Code 170 without a usable number goes on to the tests below.
    if (s.refusalCode == 170 && IsReferenceNumber(s.original)) {
        s.message = MsgStage3Duplicate(s.original);
        return false;
    }
    if (!read) {
        s.message = MsgStage3Server();
        return false;
    }
    // Nothing the gateway gives goes on unchecked: a reference number of
    // another form would split or cut the line a script reads, and the
    // encrypted document never travels in clear.
    if (!IsReferenceNumber(s.referenceNumber)) {
        // The message quotes the number, so it is made before the number is cleared; cleared, it
        // cannot be taken from the state as a real one.
        s.message = MsgStage3Reference(s.referenceNumber);
        s.referenceNumber.clear();
        return false;
    }
    if (QUrl(s.azureLink).scheme() != QLatin1String("https")) {
        s.message = MsgStage3Address(s.azureLink);
        return false;
    }
    return true;
}

// Fills the state from the gateway's JSON. Every field is cleared first, so text that is not a
// JSON object leaves no values from before. The result says only whether an upload can follow; a
// refusal code is read in either case.
bool TCodeAndSendDoc::ReadUploadAnswer(const QString &answer, TSendState &s) {
    s.azureLink.clear();
    s.referenceNumber.clear();
    s.azureBlobName.clear();
    s.sessionTimeout = 0;
    s.refusalCode = 0;
    s.original.clear();
    const QJsonDocument doc = QJsonDocument::fromJson(answer.toUtf8());
    if (!doc.isObject())
        return false;
    const QJsonObject root = doc.object();
    s.referenceNumber = root.value(QStringLiteral("ReferenceNumber")).toString();
    s.sessionTimeout = root.value(QStringLiteral("TimeoutInSec")).toInt();
    const QJsonArray files = root.value(QStringLiteral("RequestToUploadFileList")).toArray();
    // Only the first entry is used, as a send has a single encrypted file.
    if (!files.isEmpty()) {
        const QJsonObject first = files.first().toObject();
        s.azureLink = first.value(QStringLiteral("Url")).toString();
        s.azureBlobName = first.value(QStringLiteral("BlobName")).toString();
    }
    const QJsonValue code = root.value(QStringLiteral("Code"));
    // Accepts whole numbers only: 170 is kept, while for 170.5 toInt gives 0, the two differ and
    // the code stays 0. A code sent as text is not taken either.
    if (code.isDouble() && code.toDouble() == double(code.toInt()))
        s.refusalCode = code.toInt();
    if (s.refusalCode == 170) {
        // The original's number stands in the message or its details.
        static const QRegularExpression ref(QStringLiteral("\\b([0-9A-Fa-f]{32})\\b"));
        // Searched in this order, and the first match wins. The word boundaries in the pattern
        // keep a run of 40 hex digits from giving its first 32 as a number.
        QStringList texts{root.value(QStringLiteral("Message")).toString(),
                          root.value(QStringLiteral("Details")).toString()};
        for (const QJsonValue &e : root.value(QStringLiteral("Errors")).toArray())
            texts << e.toString();
        for (const QString &t : texts)
            if (const auto m = ref.match(t); m.hasMatch()) {
                s.original = m.captured(1);
                break;
            }
    }
    // The timeout is not required here; without one it stays 0.
    return !s.azureLink.isEmpty() && !s.referenceNumber.isEmpty() && !s.azureBlobName.isEmpty();
}

bool TCodeAndSendDoc::SendEncryptedFile(TSendState &s) {
    emit stageStarted(4);
    int result = -1;
    try {
        // The address was tested for https in stage 3, and the file is the one encrypted in stage
        // 1 or kept at the export.
        result = TdllLib::SendJpkBlobToAzure(pack(s.azureLink), pack(s.work(QStringLiteral(".zip.aes"))));
    } catch (...) {
        result = -1;
    }
    if (result != 0) {
        s.message = MsgStage4();
        return false;
    }
    return true;
}

// Stage 5: names the uploaded blob and the reference number to the gateway, which closes the
// transfer. A standard exception from the encoding or the post ends up as the stage's message with
// its text added.
bool TCodeAndSendDoc::FinishTransfer(TSendState &s) {
    emit stageStarted(5);
    try {
        const QByteArray body =
            TFormPost::EncodeForm({{QStringLiteral("ReferenceNumber"), s.referenceNumber},
                                   {QStringLiteral("AzureBlobNameList"), s.azureBlobName}});
        const QString url = settings_.baseUrl(s.test) + QStringLiteral("/api/Storage/FinishUpload");
        const TFormPost::Result answer =
            TFormPost::Post(url, body, settings_.caFile, settings_.requestTimeout, settings_.stallTimeout);
        // Tested before the body, because an exchange that did not complete has no answer to
        // judge.
        if (!answer.completed) {
            s.message = MsgStage5();
            return false;
        }
        // The comparison is byte for byte: "{}" is success, while "{ }" or an empty body counts as
        // a refusal.
        if (answer.body == "{}")
            return true;
        // Any other answer is a refusal; it gets the stage's message rather
        // than none.
        s.message = MsgStage5();
        return false;
    } catch (const std::exception &e) {
        s.message = MsgStage5Error(QString::fromUtf8(e.what()));
        return false;
    }
}
