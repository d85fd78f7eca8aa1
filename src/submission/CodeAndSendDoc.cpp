#include "submission/CodeAndSendDoc.h"

#include "submission/DllLib.h"
#include "submission/FormPost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kBlanks19 = QString(19, QLatin1Char(' '));
// The FinishUpload exchange may take as long as the gateway needs.
constexpr int kFinishTimeoutSeconds = 90;

QString pack(const QString &text) {
    return TdllLib::PackUtf8(text);
}

// A folder that only its owner, this user, can enter.
bool privateFolder(const QString &path) {
    struct stat st {};
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

} // namespace

TCodeAndSendDoc::TCodeAndSendDoc(const TGatewaySettings &settings, const QString &workFolder,
                                 TDecision confirmTestSend, QObject *parent)
    : QObject(parent), settings_(settings), confirm_(std::move(confirmTestSend)) {
    workFolder_ = workFolder.isEmpty() ? DefaultWorkFolder() : workFolder;
    if (!workFolder_.isEmpty() && !workFolder_.endsWith(QLatin1Char('/')))
        workFolder_ += QLatin1Char('/');
    if (!workFolder_.isEmpty())
        QDir().mkpath(workFolder_);
}

TCodeAndSendDoc::~TCodeAndSendDoc() = default;

QString TCodeAndSendDoc::DefaultWorkFolder() {
    const QString fixed = QDir::tempPath() + QStringLiteral("/Taliron-") + QString::number(getuid());
    const QByteArray name = QFile::encodeName(fixed);
    if (mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    if (privateFolder(fixed))
        return fixed + QLatin1Char('/');
    // Someone else's folder under our name: a fresh one of our own instead.
    QByteArray pattern = name + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return QString();
    return QFile::decodeName(pattern) + QLatin1Char('/');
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

QString TCodeAndSendDoc::work(const QString &suffix) const {
    return sSendedPath + sSendedFileWithouthExt + suffix;
}

bool TCodeAndSendDoc::sendJPK(const QString &sJPKFile, QString &outMessage, bool test) {
    // A message belongs to the send that failed, never to the next one.
    sOutMessage.clear();
    stest = test;

    if (workFolder_.isEmpty()) {
        sOutMessage = MsgStage1Generate();
        outMessage = sOutMessage;
        return false;
    }
    QLockFile lock(workFolder_ + QStringLiteral(".send.lock"));
    lock.setStaleLockTime(0);
    lock.lock();

    const QFileInfo source(sJPKFile);
    sSendedFileWithouthExt = source.completeBaseName();
    sSendedPath = workFolder_;
    sSendedFile = sSendedFileWithouthExt + QStringLiteral(".xml");
    QString copied;
    bool ready = true;
    if (QDir(source.absolutePath()) != QDir(workFolder_) || source.fileName() != sSendedFile) {
        copied = work(QStringLiteral(".xml"));
        QFile::remove(copied);
        ready = QFile::copy(source.absoluteFilePath(), copied);
        if (!ready)
            copied.clear();
    }

    DeleteStaleFiles();
    bool ok = ready && PrepareUploadFiles();
    if (!ready)
        sOutMessage = MsgStage1Generate();
    if (ok)
        ok = SignUploadMetadata();
    if (ok && stest && isTestTransaction) {
        isTestTransaction = false;
        ok = ConfirmTestSend();
    }
    if (ok)
        ok = SendSignedMetadata();
    if (ok)
        ok = SendEncryptedFile();
    if (ok)
        ok = FinishTransfer();
    DeleteWorkFiles();
    if (!copied.isEmpty())
        QFile::remove(copied);
    outMessage = sOutMessage;
    return ok;
}

QStringList TCodeAndSendDoc::ListStaleFiles() const {
    QStringList files;
    const QDir dir(sSendedPath);
    for (const char *mask : {"*.zip", "*.zip.aes", "*.upload.xml", "*.upload.xades.xml"})
        for (const QString &name : dir.entryList({QLatin1String(mask)}, QDir::Files | QDir::Hidden))
            files << dir.absoluteFilePath(name);
    return files;
}

void TCodeAndSendDoc::DeleteStaleFiles() {
    for (const QString &file : ListStaleFiles())
        QFile::remove(file);
}

void TCodeAndSendDoc::DeleteWorkFiles() {
    for (const char *suffix : {".zip", ".zip.aes", ".upload.xml", ".upload.xades.xml"})
        QFile::remove(work(QLatin1String(suffix)));
}

bool TCodeAndSendDoc::PrepareUploadFiles() {
    emit stageStarted(1);
    const QString key = settings_.keyFile(stest);
    QFile::remove(work(QStringLiteral(".zip")));
    QFile::remove(work(QStringLiteral(".zip.aes")));
    int result = -1;
    try {
        TdllLib::GetEDeklDLLFunction(QStringLiteral("ZipContent_ext"), sSendedPath,
                                     work(QStringLiteral(".xml")), work(QStringLiteral(".zip")));
        result = TdllLib::DoJpkInitUploadFile(
            pack(sSendedPath), pack(sSendedFileWithouthExt + QStringLiteral(".xml")),
            pack(sSendedFileWithouthExt + QStringLiteral(".upload.xml")),
            pack(sSendedFileWithouthExt + QStringLiteral(".zip")),
            pack(sSendedFileWithouthExt + QStringLiteral(".zip.aes")), pack(key));
    } catch (...) {
        result = -1;
    }
    if (result != 0) {
        sOutMessage = MsgStage1Generate();
        return false;
    }
    if (!QFileInfo::exists(work(QStringLiteral(".zip.aes")))) {
        sOutMessage = MsgStage1Save();
        return false;
    }
    return true;
}

void TCodeAndSendDoc::ChooseCertificate() {
    if (certificate)
        return;
    certificate = QStringList();
    try {
        certificate = TdllLib::GetCert();
    } catch (...) {
        certificate = QStringList();
    }
}

bool TCodeAndSendDoc::SignUploadMetadata() {
    emit stageStarted(2);
    QFile::remove(work(QStringLiteral(".upload.xades.xml")));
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
            const qsizetype at = line.lastIndexOf(QLatin1Char('$'));
            id = at < 0 ? QString() : line.mid(at + 1);
        }
        try {
            result = TdllLib::DoSignXMLFile2(pack(work(QStringLiteral(".upload.xml"))),
                                             pack(work(QStringLiteral(".upload.xades.xml"))), pack(id));
        } catch (...) {
            result = -1;
        }
    }
    if (result == 1) {
        sOutMessage = MsgStage2NoCertificate();
        return false;
    }
    if (result != 0) {
        sOutMessage = MsgStage2();
        return false;
    }
    if (!QFileInfo::exists(work(QStringLiteral(".upload.xades.xml")))) {
        sOutMessage = MsgStage2NoFile();
        return false;
    }
    return true;
}

bool TCodeAndSendDoc::ConfirmTestSend() {
    return !confirm_ || confirm_(ConfirmTestText());
}

bool TCodeAndSendDoc::SendSignedMetadata() {
    emit stageStarted(3);
    QString url = settings_.baseUrl(stest) + QStringLiteral("/api/Storage/InitUploadSigned");
    // The test gateway would otherwise insist on a qualified signature.
    if (stest)
        url += QStringLiteral("?enableValidateQualifiedSignature=false");
    bool read = false;
    try {
        const QString answer =
            TdllLib::SendStreamHttpsUni(pack(url), pack(work(QStringLiteral(".upload.xades.xml"))));
        read = ReadUploadAnswer(answer);
    } catch (...) {
        sOutMessage = MsgStage3Data();
        return false;
    }
    if (!read) {
        sOutMessage = MsgStage3Server();
        return false;
    }
    return true;
}

bool TCodeAndSendDoc::ReadUploadAnswer(const QString &answer) {
    fAzureLink.clear();
    fReferenceNumber.clear();
    fAzureBlobName.clear();
    const QJsonDocument doc = QJsonDocument::fromJson(answer.toUtf8());
    if (!doc.isObject())
        return false;
    const QJsonObject root = doc.object();
    fReferenceNumber = root.value(QStringLiteral("ReferenceNumber")).toString();
    const QJsonArray files = root.value(QStringLiteral("RequestToUploadFileList")).toArray();
    if (!files.isEmpty()) {
        const QJsonObject first = files.first().toObject();
        fAzureLink = first.value(QStringLiteral("Url")).toString();
        fAzureBlobName = first.value(QStringLiteral("BlobName")).toString();
    }
    return !fAzureLink.isEmpty() && !fReferenceNumber.isEmpty() && !fAzureBlobName.isEmpty();
}

bool TCodeAndSendDoc::SendEncryptedFile() {
    emit stageStarted(4);
    int result = -1;
    try {
        result = TdllLib::SendJpkBlobToAzure(pack(fAzureLink), pack(work(QStringLiteral(".zip.aes"))));
    } catch (...) {
        result = -1;
    }
    if (result != 0) {
        sOutMessage = MsgStage4();
        return false;
    }
    return true;
}

bool TCodeAndSendDoc::FinishTransfer() {
    emit stageStarted(5);
    try {
        const QByteArray body =
            TFormPost::EncodeForm({{QStringLiteral("ReferenceNumber"), fReferenceNumber},
                                   {QStringLiteral("AzureBlobNameList"), fAzureBlobName}});
        const QString url = settings_.baseUrl(stest) + QStringLiteral("/api/Storage/FinishUpload");
        const TFormPost::Result answer = TFormPost::Post(url, body, settings_.caFile, kFinishTimeoutSeconds);
        if (!answer.completed) {
            sOutMessage = MsgStage5();
            return false;
        }
        if (answer.body == "{}")
            return true;
        // Any other answer is a refusal; it gets the stage's message rather
        // than none.
        sOutMessage = MsgStage5();
        return false;
    } catch (const std::exception &e) {
        sOutMessage = MsgStage5Error(QString::fromUtf8(e.what()));
        return false;
    }
}
