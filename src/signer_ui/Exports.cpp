// The C boundary: arguments in, one operation, a code or a text out. No
// exception passes.
#include "signer/VantelSignXML.h"

#include "signer/HttpsClient.h"
#include "signer/JpkInitUpload.h"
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

const char16_t *answer(const QString &text) {
    lastAnswer.assign(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
    return lastAnswer.c_str();
}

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
    if (arg[1] == 0 && arg[2] != 0) {
        const char16_t *wide = reinterpret_cast<const char16_t *>(arg);
        return QString::fromUtf16(wide);
    }
    return QString::fromUtf8(arg);
}

// A URL as it goes on the wire: bytes outside printable ASCII (letters of a
// path, spaces) percent-encoded, everything else, the gateway's own
// encoding included, left as it is.
QByteArray urlArgument(const char *arg) {
    const QByteArray raw = argument(arg).trimmed().toUtf8();
    QByteArray url;
    for (const char c : raw) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7f)
            url += '%' + QByteArray::number(u, 16).toUpper().rightJustified(2, '0');
        else
            url += c;
    }
    return url;
}

// Everything a call needs at its start.
TSignerSettings begin() {
    pinDependencies();
    return TSignerSettings::load();
}

constexpr qint64 kMaxMetadata = 16 << 20;

bool readSmallFile(const QString &path, QByteArray &out) {
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly) || f.size() > kMaxMetadata)
        return false;
    out = f.readAll();
    return true;
}

int signWith(const QString &inFile, const QString &outFile, const QByteArray &thumbprint,
             const TSignerSettings &settings) {
    QByteArray xml;
    if (!readSmallFile(inFile, xml)) {
        UserNotice::note(QStringLiteral("Nie można odczytać pliku %1.").arg(inFile));
        return VANTEL_SIGN_E_INPUT;
    }
    int status = VANTEL_SIGN_NO_CERTIFICATE;
    std::optional<TSigningKey> key = TCertSelection(settings).keyFor(thumbprint, status);
    if (!key)
        return status;

    QByteArray signedXml;
    try {
        signedXml = TXadesSigner::sign(xml, *key, QDateTime::currentDateTimeUtc());
    } catch (const TXadesSigner::Error &e) {
        UserNotice::note(
            QStringLiteral("Nie można podpisać pliku %1: %2").arg(inFile, QString::fromUtf8(e.what())));
        return e.input() ? VANTEL_SIGN_E_INPUT : VANTEL_SIGN_E_INTERNAL;
    } catch (const ECertRefused &e) {
        UserNotice::note(e.why());
        return VANTEL_SIGN_E_CERTIFICATE;
    }
    QSaveFile out(outFile);
    if (outFile.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(signedXml) != signedXml.size() ||
        !out.commit()) {
        UserNotice::note(QStringLiteral("Nie można zapisać pliku %1.").arg(outFile));
        return VANTEL_SIGN_E_WRITE;
    }
    return VANTEL_SIGN_OK;
}

template <class Work> int guardedCode(int onError, Work &&work) noexcept {
    try {
        return work();
    } catch (...) {
        return onError;
    }
}

template <class Work> const char16_t *guardedText(Work &&work) noexcept {
    try {
        return work();
    } catch (...) {
        try {
            return emptyAnswer();
        } catch (...) {
            return u"";
        }
    }
}

} // namespace

extern "C" {

VANTELSIGNXML_API const char16_t *HttpsGetUni(const char *url) {
    return guardedText([&] {
        const TSignerSettings settings = begin();
        const QByteArray u = urlArgument(url);
        if (u.isEmpty())
            return emptyAnswer();
        const THttpsClient::Answer a = THttpsClient(settings.caBundle).get(u);
        return a.answered ? answer(QString::fromUtf8(a.body)) : emptyAnswer();
    });
}

VANTELSIGNXML_API int DoJpkInitUploadFile(const char *folder, const char *jpkName, const char *metaName,
                                          const char *zipName, const char *aesName, const char *keyPath) {
    return guardedCode(VANTEL_INIT_E_INTERNAL, [&] {
        begin();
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

VANTELSIGNXML_API const char16_t *SendStreamHttpsUni(const char *url, const char *file) {
    return guardedText([&] {
        const TSignerSettings settings = begin();
        const QByteArray u = urlArgument(url);
        QByteArray body;
        if (u.isEmpty() || !readSmallFile(argument(file), body)) {
            UserNotice::note(QStringLiteral("Nie można odczytać pliku %1.").arg(argument(file)));
            return emptyAnswer();
        }
        const THttpsClient::Answer a = THttpsClient(settings.caBundle).post(u, body, "application/xml");
        if (!a.answered)
            return emptyAnswer();
        if (a.status == 200)
            UploadHeaders::rememberAnswer(a.body);
        return answer(QString::fromUtf8(a.body));
    });
}

VANTELSIGNXML_API int DoSignXMLFile(const char *inFile, const char *outFile) {
    return guardedCode(VANTEL_SIGN_E_INTERNAL, [&] {
        const TSignerSettings settings = begin();
        QByteArray id = TCertSelection::lastChosen();
        if (id.isEmpty())
            id = TCertSelection(settings).select().section(QLatin1Char('#'), 0, 0).toLatin1();
        if (id.isEmpty())
            return int(VANTEL_SIGN_NO_CERTIFICATE);
        return signWith(argument(inFile), argument(outFile), id, settings);
    });
}

VANTELSIGNXML_API int DoSignXMLFile_WithSerial(const char *inFile, const char *outFile, const char *certId) {
    return guardedCode(VANTEL_SIGN_E_INTERNAL, [&] {
        const TSignerSettings settings = begin();
        const QByteArray id = argument(certId).toLatin1();
        if (id.trimmed().isEmpty())
            return int(VANTEL_SIGN_NO_CERTIFICATE);
        return signWith(argument(inFile), argument(outFile), id, settings);
    });
}

VANTELSIGNXML_API const char16_t *SelectX509Certificate(void) {
    return guardedText([&] {
        const TSignerSettings settings = begin();
        return answer(TCertSelection(settings).select());
    });
}

VANTELSIGNXML_API int SendJpkBlobToAzure(const char *url, const char *file) {
    return guardedCode(VANTEL_BLOB_E_INTERNAL, [&] {
        const TSignerSettings settings = begin();
        const QByteArray u = urlArgument(url);
        const QString path = argument(file);
        if (u.isEmpty() || !QFileInfo(path).isFile()) {
            UserNotice::note(QStringLiteral("Brak pliku %1 lub adresu wysyłki.").arg(path));
            return int(VANTEL_BLOB_E_FILE);
        }
        const THttpsClient::Answer a =
            THttpsClient(settings.caBundle).putFile(u, path, UploadHeaders::forUpload(u, path));
        if (!a.answered)
            return int(VANTEL_BLOB_E_NETWORK);
        if (a.status == 201 || a.status == 200)
            return int(VANTEL_BLOB_OK);
        UserNotice::note(QStringLiteral("Serwer odrzucił plik %1: HTTP %2").arg(path).arg(a.status));
        return int(VANTEL_BLOB_E_HTTP);
    });
}

} // extern "C"
