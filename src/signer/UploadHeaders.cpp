/*
 * Carries the gateway's upload headers from one call to a later one. rememberAnswer reduces an
 * answer to its addresses and header lists and stores them as JSON through ProcessState; forUpload
 * finds the entry for an address, filters its headers and adds the two standard ones if missing.
 * Filtering happens on use, so what is stored is still as the gateway sent it.
 */
#include "signer/UploadHeaders.h"

#include "signer/OpenSslPtr.h"
#include "signer/ProcessState.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace UploadHeaders {

namespace {

constexpr const char *kKept = "uploadHeaders";

// A header name is a token; a value has no line breaks or other control
// characters, so nothing the gateway sends can add a header or a request.
bool isToken(const QByteArray &name) {
    // The loop below would let an empty name through.
    if (name.isEmpty())
        return false;
    for (const char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || QByteArray("!#$%&'*+-.^_`|~").contains(c)))
            return false;
    return true;
}

bool isSafeValue(const QByteArray &value) {
    for (const char c : value) {
        // As a signed char, a UTF-8 byte above 0x7f would be negative and fail the test for
        // control characters.
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u < 0x20 && u != '\t') || u == 0x7f)
            return false;
    }
    return true;
}

// Set by curl from the request itself.
bool isTransportHeader(const QByteArray &name) {
    // Header names ignore case, so "Host" and "HOST" must both match.
    const QByteArray n = name.toLower();
    return n == "host" || n == "content-length" || n == "transfer-encoding" || n == "connection" ||
           n == "expect";
}

bool has(const THttpsClient::Headers &headers, const char *name) {
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

void rememberAnswer(const QByteArray &json) {
    // Bytes that are not a JSON object give an empty object here, and so an empty list and an
    // early return.
    const QJsonObject answer = QJsonDocument::fromJson(json).object();
    const QJsonArray files = answer.value(QStringLiteral("RequestToUploadFileList")).toArray();
    if (files.isEmpty())
        return;
    QJsonArray kept;
    for (const QJsonValue &f : files) {
        const QJsonObject entry = f.toObject();
        const QString url = entry.value(QStringLiteral("Url")).toString();
        // An entry without an address could not be matched by forUpload.
        if (url.isEmpty())
            continue;
        QJsonObject k;
        k.insert(QStringLiteral("Url"), url);
        k.insert(QStringLiteral("HeaderList"), entry.value(QStringLiteral("HeaderList")).toArray());
        kept.append(k);
    }
    // Replaces the whole earlier list. With the default Keep::InProcess nothing is stored when
    // there is no application object.
    ProcessState::setValue(kKept, QJsonDocument(kept).toJson(QJsonDocument::Compact));
}

THttpsClient::Headers forUpload(const QByteArray &url, const QString &file) {
    THttpsClient::Headers headers;
    const QJsonArray kept = QJsonDocument::fromJson(ProcessState::value(kKept)).array();
    for (const QJsonValue &v : kept) {
        const QJsonObject entry = v.toObject();
        // The address must match byte for byte, query string included; the first match ends the
        // search.
        if (entry.value(QStringLiteral("Url")).toString().toUtf8() != url)
            continue;
        for (const QJsonValue &h : entry.value(QStringLiteral("HeaderList")).toArray()) {
            const QByteArray key = h.toObject().value(QStringLiteral("Key")).toString().toUtf8();
            const QByteArray value = h.toObject().value(QStringLiteral("Value")).toString().toUtf8();
            // One refused header is dropped alone and the rest of the list is still used.
            if (isToken(key) && isSafeValue(value) && !isTransportHeader(key))
                headers.append(qMakePair(key, value));
        }
        break;
    }
    if (!has(headers, "x-ms-blob-type"))
        headers.append(qMakePair(QByteArray("x-ms-blob-type"), QByteArray("BlockBlob")));
    // The file is read for its digest only when the answer gave none; if it cannot be read, the
    // header is left out.
    if (!has(headers, "Content-MD5")) {
        const QByteArray md5 = fileMd5(file);
        if (!md5.isEmpty())
            headers.append(qMakePair(QByteArray("Content-MD5"), md5));
    }
    return headers;
}

QByteArray fileMd5(const QString &file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    signer::MdCtxPtr ctx(EVP_MD_CTX_new());
    if (!ctx || !EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr))
        return {};
    QByteArray buf(1 << 20, '\0');
    qint64 n;
    // Reading in pieces of 1 MiB keeps memory use level for large files. read() gives 0 at the end
    // and -1 on an error, which must not pass for the digest of a partial file.
    while ((n = f.read(buf.data(), buf.size())) > 0)
        EVP_DigestUpdate(ctx.get(), buf.constData(), size_t(n));
    if (n < 0)
        return {};
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx.get(), md, &len);
    // The 16 digest bytes become 24 Base64 characters.
    return QByteArray(reinterpret_cast<const char *>(md), int(len)).toBase64();
}

} // namespace UploadHeaders
