#include "GatewayServer.h"

#include "Json.h"
#include "SchemaSet.h"
#include "SessionProcessor.h"
#include "UpoWriter.h"
#include "XmlUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {
const char *kJson = "application/json; charset=utf-8";
// Parts are at most 60 MB; padding and a little slack on top.
constexpr size_t kPayloadMax = 64u << 20;
constexpr int kTimeoutInSec = 900;

// The session a request belongs to, for the request log (handler and
// logger run on the same thread).
thread_local QString tCurrentRef;

// A fresh random UUID, 36 characters with its hyphens. Blob names in initUpload() take the same
// form, which the blob pattern in dispatch() relies on.
QString requestId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void sendJson(httplib::Response &res, int http, const QByteArray &body) {
    res.status = http;
    res.set_content(body.toStdString(), kJson);
}

// A code of 0 leaves out "Code" and an empty list leaves out "Errors", so callers without a
// gateway code pass 0 and {}. RequestId is new in each answer and is not stored, so it can't be
// traced back to a session.
QByteArray errorJson(const QString &message, int code, const QStringList &errors) {
    JsonWriter w;
    w.beginObject().key("Message").value(message);
    if (code)
        w.key("Code").value(qint64(code));
    if (!errors.isEmpty()) {
        w.key("Errors").beginArray();
        for (const QString &e : errors)
            w.value(e);
        w.endArray();
    }
    w.key("RequestId").value(requestId()).endObject();
    return w.result();
}

void serverError(httplib::Response &res) {
    sendJson(res, 500, errorJson(QStringLiteral("Wewnętrzny błąd systemu "), 0, {}));
}

// Answers with a maintenance page where the client expects JSON. Without an argument the status is
// 200, so only the body and the content type show the failure; an argument of "503" sends the same
// page with status 503.
void htmlPage(httplib::Response &res, const QString &arg) {
    res.status = arg.isEmpty() ? 200 : arg.toInt();
    res.set_content(
        "<!DOCTYPE html>\n<html lang=\"pl\"><head><meta charset=\"utf-8\"><title>Przerwa techniczna</title>"
        "</head><body><h1>Przerwa techniczna</h1><p>Serwis e-Dokumenty jest chwilowo niedostępny. "
        "Prosimy spróbować później.</p></body></html>\n",
        "text/html; charset=utf-8");
}

// The blob store answers errors in Azure's XML form.
void azureError(httplib::Response &res, int http, const char *code, const QString &message) {
    res.status = http;
    // The request id and the time are further lines inside the message itself, not elements of
    // their own. The whole text is escaped below, while the code goes into the XML as it stands
    // and so must be a plain name.
    const QString text = message + QStringLiteral("\nRequestId:") + requestId() + QStringLiteral("\nTime:") +
                         QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    const QByteArray body = QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><Error><Code>") + code +
                            "</Code><Message>" + xml::escape(text) + "</Message></Error>";
    res.set_content(body.toStdString(), "application/xml");
}

QString timestampNow() {
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QStringLiteral("000+00:00");
}

// The body of every status answer. withCode = false serves the "nocode" fault: the other fields
// stay, so the client meets valid JSON that lacks just "Code".
QByteArray statusJson(int code, const QString &description, const QString &details, const QByteArray &upo,
                      bool withCode = true) {
    JsonWriter w;
    w.beginObject();
    if (withCode)
        w.key("Code").value(qint64(code));
    w.key("Description").value(description).key("Details").value(details);
    w.key("Upo").value(QString::fromUtf8(upo)).key("Timestamp").value(timestampNow()).endObject();
    return w.result();
}

// True only if the file opened and write() took all the bytes. putBlob() turns a false into an
// error answer; the other callers keep copies for the user and go on without them.
bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

void appendFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write(bytes);
}

bool isLoopback(const std::string &addr) {
    return addr == "127.0.0.1" || addr == "::1" || addr == "::ffff:127.0.0.1";
}

// cpp-httplib does not hand out a request's socket: find it by the peer's
// port and shut it, so the client sees the connection close unanswered.
void dropConnection(const httplib::Request &req, int localPort) {
    // Descriptors that are no socket fail getsockname(), and a listening socket has no peer and
    // fails getpeername(), so both are skipped. Numbers from 4096 up are not searched.
    for (int fd = 0; fd < 4096; ++fd) {
        sockaddr_storage local{}, peer{};
        socklen_t ll = sizeof local, pl = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &ll) != 0 ||
            getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &pl) != 0)
            continue;
        auto portOf = [](const sockaddr_storage &a) {
            return a.ss_family == AF_INET ? ntohs(reinterpret_cast<const sockaddr_in &>(a).sin_port)
                                          : ntohs(reinterpret_cast<const sockaddr_in6 &>(a).sin6_port);
        };
        // Both ports must match. If the client runs in this same process, its own end of the
        // connection has the two ports swapped and is left alone. The socket is shut down but not
        // closed, because httplib still owns the descriptor; closing it here would let the number
        // be reused before httplib closes it again.
        if (portOf(local) == localPort && portOf(peer) == req.remote_port)
            shutdown(fd, SHUT_RDWR);
    }
}

// Collects the differences of all bytes instead of stopping at the first, so the time taken does
// not tell how much of a guessed token was right. Only a wrong length returns early, and that
// gives little away: each token is 32 random bytes in base64, thus 44 characters.
bool constantTimeEqual(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
} // namespace

GatewayServer::GatewayServer(const Options &options) : options_(options) {}

GatewayServer::~GatewayServer() {
    // stop() has to come before the join, or the worker would wait on its queue for ever. The
    // worker is not joinable when start() failed or was not called.
    stop();
    if (worker_.joinable())
        worker_.join();
}

// Builds everything in order of dependence: keys, trusted certificates, schemas, the checkers that
// use them, the data folder, then the server. On failure it returns false with the reason in *why.
// The worker starts last, so no failed start leaves a thread behind.
bool GatewayServer::start(QString *why) {
    const QString keys = QDir(options_.keysDir).absolutePath() + QLatin1Char('/');
    gatewayKey_ = crypto::readPrivateKey(keys + QStringLiteral("gateway-key.pem"));
    gatewayCert_ = crypto::readCertificate(keys + QStringLiteral("gateway-cert.pem"));
    if (!gatewayKey_ || !gatewayCert_) {
        *why = QStringLiteral("brak lub nieczytelny gateway-key.pem / gateway-cert.pem w folderze %1 "
                              "(utwórz klucze: taliron-gateway-sim --make-keys FOLDER)")
                   .arg(keys);
        return false;
    }

    QList<QByteArray> trusted;
    // Without a trusted folder only ca.pem from the key folder is read. With one, its *.pem and
    // *.crt files replace ca.pem rather than add to it.
    const QString trustedDir = options_.trustedDir;
    const QStringList trustedFiles =
        trustedDir.isEmpty() ? QStringList{keys + QStringLiteral("ca.pem")} : [&] {
            QStringList files;
            for (const QFileInfo &fi : QDir(trustedDir)
                                           .entryInfoList({QStringLiteral("*.pem"), QStringLiteral("*.crt")},
                                                          QDir::Files, QDir::Name))
                files.append(fi.absoluteFilePath());
            return files;
        }();
    for (const QString &file : trustedFiles)
        for (X509 *cert : crypto::readCertificates(file)) {
            // The certificates from readCertificates() belong to this loop. Only their DER bytes
            // are kept, so each X509 is freed as soon as it has been encoded.
            trusted.append(crypto::certificateDer(cert));
            X509_free(cert);
        }

    schemas_ = std::make_unique<SchemaSet>(options_.schemasDir);
    if (!schemas_->error().isEmpty()) {
        *why = schemas_->error();
        return false;
    }
    // The checker and the processor are both given *schemas_, so the schema set must be built, and
    // found free of errors, before them.
    check_ = std::make_unique<InitUploadCheck>(*schemas_, trusted);
    processor_ = std::make_unique<SessionProcessor>(
        gatewayKey_.get(), *schemas_, KnownTaxpayers::load(keys + QStringLiteral("taxpayers.txt")));
    upoWriter_ = std::make_unique<UpoWriter>(gatewayKey_.get(), gatewayCert_.get());
    for (const Faults::Fault &f : options_.faults)
        faults_.set(f);

    if (options_.dataDir.isEmpty()) {
        // The temporary folder is deleted along with tempData_, so without a data folder nothing
        // outlives this object: no sessions, no accepted documents, no logs.
        tempData_ = std::make_unique<QTemporaryDir>();
        dataDir_ = tempData_->path() + QLatin1Char('/');
    } else {
        dataDir_ = QDir(options_.dataDir).absolutePath() + QLatin1Char('/');
    }
    if (!QDir().mkpath(dataDir_)) {
        *why = QStringLiteral("nie można utworzyć folderu danych %1").arg(dataDir_);
        return false;
    }
    // Fills the session and accepted tables without taking mutex_. That holds only because neither
    // the server nor the worker is running yet.
    loadData();

    if (options_.plain) {
        server_ = std::make_unique<httplib::Server>();
    } else {
        // The certificate and the key fall back to the key folder separately. They are named byte
        // arrays because httplib takes plain char pointers, which must stay valid through the
        // constructor call.
        const QByteArray cert = QFile::encodeName(
            options_.tlsCert.isEmpty() ? keys + QStringLiteral("tls-cert.pem") : options_.tlsCert);
        const QByteArray key = QFile::encodeName(
            options_.tlsKey.isEmpty() ? keys + QStringLiteral("tls-key.pem") : options_.tlsKey);
        auto ssl = std::make_unique<httplib::SSLServer>(cert.constData(), key.constData());
        if (!ssl->is_valid()) {
            *why = QStringLiteral("nie można wczytać certyfikatu TLS %1 i klucza %2")
                       .arg(QString::fromLocal8Bit(cert), QString::fromLocal8Bit(key));
            return false;
        }
        server_ = std::move(ssl);
    }
    // httplib itself refuses a larger body, so handlers see only bodies that fit. 64u << 20 is
    // 67,108,864 bytes.
    server_->set_payload_max_length(kPayloadMax);
    server_->set_read_timeout(30, 0);
    // One handler takes every path of the four methods and leaves the routing to dispatch(). An
    // exception derived from std::exception ends as the gateway's plain 500 answer.
    auto handler = [this](const httplib::Request &req, httplib::Response &res) {
        // Server threads are reused, so a reference left by an earlier request would put this one
        // into the wrong session's log.
        tCurrentRef.clear();
        try {
            dispatch(req, res);
        } catch (const std::exception &) {
            serverError(res);
        }
    };
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    server_->Put(".*", handler);
    server_->Delete(".*", handler);
    server_->set_logger(
        [this](const httplib::Request &req, const httplib::Response &res) { logRequest(req, res); });

    // With port 0 the system picks a free port. Binding is done here and not in run(), so that the
    // real port is known for url_, which goes into the upload URLs, and a busy port is reported
    // through *why.
    if (options_.port == 0) {
        port_ = server_->bind_to_any_port("127.0.0.1");
    } else {
        port_ = server_->bind_to_port("127.0.0.1", options_.port) ? options_.port : -1;
    }
    if (port_ <= 0) {
        *why = QStringLiteral("nie można nasłuchiwać na porcie %1 adresu 127.0.0.1").arg(options_.port);
        return false;
    }
    url_ = QStringLiteral("%1://127.0.0.1:%2")
               .arg(options_.plain ? QStringLiteral("http") : QStringLiteral("https"))
               .arg(port_);
    worker_ = std::thread([this] { workerLoop(); });
    return true;
}

// Blocks the calling thread until stop() is called, and returns at once if start() did not get as
// far as creating the server.
void GatewayServer::run() {
    if (server_)
        server_->listen_after_bind();
}

void GatewayServer::stop() {
    {
        // The flag is set under the queue's mutex so that the worker can't miss the wake-up
        // between testing its condition and going to sleep.
        std::lock_guard<std::mutex> lock(queueMutex_);
        stopping_ = true;
    }
    queueCv_.notify_all();
    if (server_)
        server_->stop();
}

// Fixed paths are compared in lower case, but the reference is cut from the path as sent, so its
// letters keep their case for the lookup. The blob pattern accepts lower case only, the form in
// which initUpload() writes its URLs. What matches no route gets a JSON 404.
void GatewayServer::dispatch(const httplib::Request &req, httplib::Response &res) {
    // The gateway answers its paths in any letter case.
    const QString path = QString::fromStdString(req.path);
    const QString lower = path.toLower();
    static const QRegularExpression blobPath(QStringLiteral("^/([0-9a-f]{32})/([0-9a-f-]{36})$"));
    static const QRegularExpression statusPath(QStringLiteral("^/api/storage/status/([^/]*)$"),
                                               QRegularExpression::CaseInsensitiveOption);
    if (req.method == "POST" && lower == QLatin1String("/api/storage/inituploadsigned"))
        return initUpload(req, res);
    if (req.method == "POST" && lower == QLatin1String("/api/storage/finishupload"))
        return finishUpload(req, res);
    if (req.method == "GET") {
        if (const auto m = statusPath.match(path); m.hasMatch())
            return status(req, res, m.captured(1));
    }
    if (req.method == "PUT") {
        if (const auto m = blobPath.match(path); m.hasMatch())
            return putBlob(req, res, m.captured(1), m.captured(2));
    }
    // No method is tested here: admin() tells GET, POST and DELETE apart and answers 405 itself.
    if (lower == QLatin1String("/admin/faults"))
        return admin(req, res);
    sendJson(res, 404, errorJson(QStringLiteral("Nie znaleziono zasobu %1").arg(path), 0, {}));
}

// Checks the signed metadata and opens a session with one blob for each declared part. The fault
// is taken first, so a counted fault is used up even by a request that would have been refused
// anyway. The 500, html and drop faults return before a session exists; noblobname only alters the
// answer.
void GatewayServer::initUpload(const httplib::Request &req, httplib::Response &res) {
    const auto fault = faults_.take(QStringLiteral("init"));
    if (fault && fault->kind == QLatin1String("500"))
        return serverError(res);
    if (fault && fault->kind == QLatin1String("html"))
        return htmlPage(res, fault->arg);
    if (fault && fault->kind == QLatin1String("drop"))
        return dropConnection(req, port_);

    // Production always checks that the signature is qualified; the test
    // gateway only when it is not told otherwise.
    bool verifyQualified = true;
    // Only the word "false", in any letter case, turns the check off, and only in test mode.
    // "FALSE" does; "0" or an empty value leaves it on.
    if (options_.testMode && req.has_param("enableValidateQualifiedSignature"))
        verifyQualified = QString::fromStdString(req.get_param_value("enableValidateQualifiedSignature"))
                              .compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;

    const QByteArray body = QByteArray::fromStdString(req.body);
    // The callback looks up a document already accepted, by its hash. It locks mutex_, which is
    // not recursive, so the mutex must not be held here.
    const InitUploadCheck::Result r =
        check_->run(body, verifyQualified, [this](const QString &sha) { return acceptedRef(sha); });
    // A code of 0 means the metadata passed. Any other code refuses it with HTTP 400, and no
    // session is made.
    if (r.code) {
        const QByteArray answer = errorJson(r.message, r.code, r.errors);
        // Refused metadata is kept too, so the user can see what was sent.
        const QString dir = dataDir_ + QStringLiteral("refused/");
        QDir().mkpath(dir);
        const QString stem = dir +
                             QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz-")) +
                             QString::number(r.code);
        writeFile(stem + QStringLiteral(".xml"), body);
        writeFile(stem + QStringLiteral(".json"), answer);
        return sendJson(res, 400, answer);
    }

    auto s = std::make_shared<Session>();
    // 16 random bytes make 32 hex digits, the form that both the blob path in dispatch() and the
    // folder test in loadData() require.
    s->ref = crypto::randomHex(16);
    s->dir = dataDir_ + s->ref + QLatin1Char('/');
    s->meta = r.meta;
    // The hash of the request body exactly as received, not of the document. It has to be taken
    // now because process() later puts it into the UPO, next to the document's own hash.
    s->receivedSha256 = QString::fromLatin1(crypto::sha256(body).toBase64());
    // Creating blobs/ also creates the session folder above it, which the metadata file written
    // next needs.
    QDir().mkpath(s->dir + QStringLiteral("blobs"));
    writeFile(s->dir + QStringLiteral("metadata.xml"), body);
    for (const UploadMetadata::Part &p : r.meta.parts) {
        Blob b;
        b.name = QUuid::createUuid().toString(QUuid::WithoutBraces);
        b.fileName = p.fileName;
        b.token = QString::fromLatin1(crypto::randomBytes(32).toBase64());
        b.file = s->dir + QStringLiteral("blobs/") + p.fileName; // the schema allows no path characters
        s->blobs.append(b);
    }
    tCurrentRef = s->ref;

    const bool noBlobName = fault && fault->kind == QLatin1String("noblobname");
    JsonWriter w;
    w.beginObject().key("ReferenceNumber").value(s->ref).key("TimeoutInSec").value(qint64(kTimeoutInSec));
    w.key("RequestToUploadFileList").beginArray();
    for (int i = 0; i < s->blobs.size(); ++i) {
        const Blob &b = s->blobs[i];
        // Base64 may contain "+", "/" and "=". Percent-encoding keeps them whole in the query,
        // where a bare "+" would be read as a space and the token would no longer match in
        // putBlob().
        const QString url = url_ + QLatin1Char('/') + s->ref + QLatin1Char('/') + b.name +
                            QStringLiteral("?sv=2015-07-08&sr=b&si=") + s->ref + QStringLiteral("&sig=") +
                            QString::fromLatin1(QUrl::toPercentEncoding(b.token));
        w.beginObject();
        if (!noBlobName)
            w.key("BlobName").value(b.name);
        w.key("FileName").value(b.fileName).key("Url").value(url).key("Method").value(QStringLiteral("PUT"));
        w.key("HeaderList").beginArray();
        // blobs was filled in the order of the metadata's parts, so index i names the same part in
        // both lists. The client is told to send the MD5 that the metadata declared for that part.
        w.beginObject()
            .key("Key")
            .value(QStringLiteral("Content-MD5"))
            .key("Value")
            .value(r.meta.parts[i].md5)
            .endObject();
        w.beginObject()
            .key("Key")
            .value(QStringLiteral("x-ms-blob-type"))
            .key("Value")
            .value(QStringLiteral("BlockBlob"))
            .endObject();
        w.endArray().endObject();
    }
    w.endArray().endObject();
    writeFile(s->dir + QStringLiteral("init-response.json"), w.result());
    appendFile(s->dir + QStringLiteral("log.txt"),
               QStringLiteral("podpis: %1\n")
                   .arg(r.signer.isEmpty() ? QStringLiteral("(dane autoryzujące)") : r.signer)
                   .toUtf8());
    {
        // The session becomes visible to other threads only here, fully built, which is why the
        // steps above need no lock. It must be in the table before the answer goes out, since the
        // client may start its uploads at once.
        std::lock_guard<std::mutex> lock(mutex_);
        sessions_.insert(s->ref, s);
    }
    sendJson(res, 200, w.result());
}

// Takes one part, claiming its blob first so that two requests can't write the same file together.
// Blob pointers stay valid without the lock because s keeps the session alive and its blob list is
// not changed after initUpload().
void GatewayServer::putBlob(const httplib::Request &req, httplib::Response &res, const QString &ref,
                            const QString &blobName) {
    tCurrentRef = ref;
    const auto fault = faults_.take(QStringLiteral("blob"));
    if (fault && fault->kind == QLatin1String("500"))
        return azureError(
            res, 500, "InternalError",
            QStringLiteral("The server encountered an internal error. Please retry the request."));
    // The wait comes before mutex_ is taken, so a slow upload holds up only its own thread.
    if (fault && fault->kind == QLatin1String("slow"))
        std::this_thread::sleep_for(std::chrono::seconds(fault->arg.trimmed().toInt()));

    const QString authFailed =
        QStringLiteral("Server failed to authenticate the request. Make sure the value of "
                       "Authorization header is formed correctly including the signature.");
    // The token is taken under the lock; the checks and the writing run
    // without it, so status queries are not held up by a large part.
    std::unique_lock<std::mutex> lock(mutex_);
    const SessionPtr s = sessions_.value(ref);
    Blob *blob = nullptr;
    if (s)
        for (Blob &b : s->blobs)
            if (b.name == blobName)
                blob = &b;
    const QByteArray token = QByteArray::fromStdString(req.get_param_value("sig"));
    // An unknown session or blob, a finished session, a claimed blob and a wrong token all get the
    // same answer, so the client can't tell which it was. The order matters: a blob that was found
    // implies that s is not null.
    if (!blob || s->state != Session::State::Open || blob->claimed ||
        !constantTimeEqual(token, blob->token.toLatin1()))
        return azureError(res, 403, "AuthenticationFailed", authFailed);
    // The claim stays after success, so a stored blob can't be sent again; only refuse() takes it
    // back.
    blob->claimed = true;
    const QString file = blob->file;
    lock.unlock();
    // Locks mutex_ itself, so it may be called only after the unlock above.
    auto refuse = [&](int http, const char *code, const QString &message) {
        std::lock_guard<std::mutex> relock(mutex_);
        blob->claimed = false; // a failed upload may be tried again
        azureError(res, http, code, message);
    };

    const std::string type = req.get_header_value("x-ms-blob-type");
    if (!req.has_header("x-ms-blob-type"))
        return refuse(400, "MissingRequiredHeader",
                      QStringLiteral("An HTTP header that's mandatory for this request is not specified."));
    if (type != "BlockBlob")
        return refuse(400, "InvalidHeaderValue",
                      QStringLiteral("The value for one of the HTTP headers is not in the correct format."));
    const QByteArray body = QByteArray::fromStdString(req.body);
    const QByteArray md5 = crypto::md5(body);
    // The header is optional, but if sent it must decode to 16 bytes (128 bits) and match the
    // body. The MD5 is computed in either case because the success answer returns it.
    if (req.has_header("Content-MD5")) {
        const auto declared =
            crypto::fromBase64(QString::fromStdString(req.get_header_value("Content-MD5")).trimmed());
        if (!declared || declared->size() != 16)
            return refuse(400, "InvalidMd5",
                          QStringLiteral("The MD5 value specified in the request is invalid. The MD5 "
                                         "value must be 128 bits and Base64-encoded."));
        if (*declared != md5)
            return refuse(400, "Md5Mismatch",
                          QStringLiteral("The MD5 value specified in the request did not match with the "
                                         "MD5 value calculated by the server."));
    }
    if (!writeFile(file, body))
        return refuse(500, "InternalError", QStringLiteral("The blob could not be stored."));
    lock.lock();
    // Set only after the file has been written: finishUpload() goes by this flag, and the worker
    // then reads the file.
    blob->received = true;
    lock.unlock();
    res.status = 201;
    res.set_header("Content-MD5", md5.toBase64().toStdString());
    res.set_header("ETag", "\"0x" + crypto::randomHex(8).toUpper().toStdString() + "\"");
}

// Closes a session and hands it to the worker, answering without waiting for the verdict. The 500
// fault leaves the session open, while the body fault lets everything happen as usual and replaces
// only the text of the answer.
void GatewayServer::finishUpload(const httplib::Request &req, httplib::Response &res) {
    const auto fault = faults_.take(QStringLiteral("finish"));
    if (fault && fault->kind == QLatin1String("500"))
        return serverError(res);

    // The JSON body of the interface, or the form body some clients send.
    const QByteArray body = QByteArray::fromStdString(req.body);
    QString ref;
    QStringList names;
    bool readable = false;
    const QString type = QString::fromStdString(req.get_header_value("Content-Type")).toLower();
    if (type.startsWith(QLatin1String("application/x-www-form-urlencoded"))) {
        const QUrlQuery q(QString::fromUtf8(body));
        ref = q.queryItemValue(QStringLiteral("ReferenceNumber"), QUrl::FullyDecoded);
        // In the form body the list is the same key repeated, one blob name each time.
        names = q.allQueryItemValues(QStringLiteral("AzureBlobNameList"), QUrl::FullyDecoded);
        readable = q.hasQueryItem(QStringLiteral("ReferenceNumber"));
    } else {
        QJsonParseError err;
        const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
        // Text that is not valid JSON gives a document that is no object, so readable stays false
        // and the request gets the 400 below.
        if (doc.isObject()) {
            const QJsonObject o = doc.object();
            readable = o.value(QStringLiteral("ReferenceNumber")).isString() &&
                       o.value(QStringLiteral("AzureBlobNameList")).isArray();
            ref = o.value(QStringLiteral("ReferenceNumber")).toString();
            // An entry that is not a string becomes an empty name, which matches no blob and is
            // reported as unknown below.
            for (const QJsonValue &v : o.value(QStringLiteral("AzureBlobNameList")).toArray())
                names.append(v.toString());
        }
    }
    const QString invalid = QStringLiteral("Żądanie jest nieprawidłowe");
    if (!readable || ref.isEmpty())
        return sendJson(res, 400, errorJson(invalid, 0, {QStringLiteral("Reference number jest wymagany")}));
    tCurrentRef = ref;

    // Held from the lookup to the change of state, so of two finish requests at the same time only
    // one can find the session open and queue it.
    std::unique_lock<std::mutex> lock(mutex_);
    const SessionPtr s = sessions_.value(ref);
    if (!s)
        return sendJson(
            res, 400,
            errorJson(invalid, 0, {QStringLiteral("Nieprawidłowy numer referencyjny %1").arg(ref)}));
    if (s->state != Session::State::Open)
        return sendJson(res, 400,
                        errorJson(invalid, 0, {QStringLiteral("Sesja %1 została już zakończona").arg(ref)}));
    // Collects all problems before answering. With blobs A and B, of which A has arrived, the list
    // [A, X] gives two errors: X is unknown and B is not listed. The session stays open, so the
    // client can send what is missing and finish again.
    QStringList errors;
    for (const QString &n : names)
        if (std::none_of(s->blobs.cbegin(), s->blobs.cend(), [&](const Blob &b) { return b.name == n; }))
            errors.append(QStringLiteral("Nieznany blob %1").arg(n));
    for (const Blob &b : s->blobs) {
        if (!names.contains(b.name))
            errors.append(
                QStringLiteral("Lista AzureBlobNameList nie zawiera bloba %1 (%2)").arg(b.name, b.fileName));
        else if (!b.received)
            errors.append(QStringLiteral("Nie przesłano bloba %1 (%2)").arg(b.name, b.fileName));
    }
    if (!errors.isEmpty())
        return sendJson(res, 400, errorJson(invalid, 0, errors));
    // From here putBlob() refuses the session, so its files no longer change while the worker
    // reads them.
    s->state = Session::State::Finished;
    s->finishedAt = QDateTime::currentDateTime();
    lock.unlock();
    {
        std::lock_guard<std::mutex> q(queueMutex_);
        queue_.push_back(s);
    }
    queueCv_.notify_one();
    if (fault && fault->kind == QLatin1String("body"))
        return sendJson(res, 200, fault->arg.toUtf8());
    sendJson(res, 200, "{}");
}

// The faults answer before the session is looked up, so they work for any reference. An unknown
// reference is not an HTTP error: it gets status 200 with code 300 in the body.
void GatewayServer::status(const httplib::Request &, httplib::Response &res, const QString &ref) {
    tCurrentRef = ref;
    const auto fault = faults_.take(QStringLiteral("status"));
    if (fault && fault->kind == QLatin1String("html"))
        return htmlPage(res, fault->arg);
    if (fault && fault->kind == QLatin1String("nocode"))
        return sendJson(res, 200, statusJson(0, SessionProcessor::description(120), QString(), {}, false));
    if (fault && fault->kind == QLatin1String("code")) {
        const int code = fault->arg.trimmed().toInt();
        return sendJson(res, 200, statusJson(code, SessionProcessor::description(code), QString(), {}));
    }

    // Kept to the end because the poll count is changed below and the worker fills in the result
    // fields under the same mutex.
    std::lock_guard<std::mutex> lock(mutex_);
    const SessionPtr s = sessions_.value(ref);
    if (!s)
        return sendJson(res, 200, statusJson(300, SessionProcessor::description(300), QString(), {}));
    if (s->state == Session::State::Open) {
        const auto received =
            std::count_if(s->blobs.cbegin(), s->blobs.cend(), [](const Blob &b) { return b.received; });
        // Code 100 means that nothing has arrived yet, 101 that something has. With 1 blob of 3
        // received, the text for 101 is filled with 1 and 3, in that order.
        if (received == 0)
            return sendJson(res, 200, statusJson(100, SessionProcessor::description(100), QString(), {}));
        return sendJson(res, 200,
                        statusJson(101, SessionProcessor::description(101).arg(received).arg(s->blobs.size()),
                                   QString(), {}));
    }
    // Only polls made after the verdict are counted, as a finished session stops at the first
    // test. With delayStatus = 2 the first two of them still get 120 and the third gets the
    // result; with 0 the first one does.
    if (s->state == Session::State::Finished || ++s->polls <= options_.delayStatus)
        return sendJson(res, 200, statusJson(120, SessionProcessor::description(120), QString(), {}));
    sendJson(res, 200, statusJson(s->code, s->description, s->details, s->upo));
}

// GET lists the faults, POST adds some, DELETE clears them. The methods that succeed all answer
// with the list as it then stands.
void GatewayServer::admin(const httplib::Request &req, httplib::Response &res) {
    if (!isLoopback(req.remote_addr))
        return sendJson(res, 403, errorJson(QStringLiteral("Dostęp tylko z adresu lokalnego"), 0, {}));
    if (req.method == "DELETE") {
        faults_.clear();
    } else if (req.method == "POST") {
        // A missing or unreadable number gives 0, which becomes -1 below: the fault then lasts
        // until cleared. The count applies to each line of the body separately.
        const int times = QString::fromStdString(req.get_param_value("times")).toInt();
        QList<Faults::Fault> parsed;
        for (QString line : QString::fromStdString(req.body).split(QLatin1Char('\n'))) {
            // Only the line end is removed, not other spaces, since the text of a finish:body
            // fault may need them.
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            if (line.trimmed().isEmpty())
                continue;
            QString why;
            auto f = Faults::parse(line, &why);
            if (!f)
                return sendJson(res, 400, errorJson(why, 0, {}));
            f->remaining = times > 0 ? times : -1;
            parsed.append(*f);
        }
        // Set only after every line has been parsed, so one bad line refuses the whole request and
        // leaves the current faults as they were.
        for (const Faults::Fault &f : parsed)
            faults_.set(f);
    } else if (req.method != "GET") {
        return sendJson(res, 405, errorJson(QStringLiteral("Niedozwolona metoda"), 0, {}));
    }
    sendJson(res, 200, faults_.describe());
}

// The reference under which a document was accepted, or an empty string. Locks mutex_, so it must
// not be called by code that holds it.
QString GatewayServer::acceptedRef(const QString &sha256) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return accepted_.value(sha256);
}

// A single thread judges the sessions one by one, in the order they were finished.
void GatewayServer::workerLoop() {
    for (;;) {
        SessionPtr s;
        {
            std::unique_lock<std::mutex> lock(queueMutex_);
            queueCv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Tested before the queue, so stop() does not wait for sessions still queued. These
            // have no status.json and are therefore not restored by loadData().
            if (stopping_)
                return;
            s = queue_.front();
            queue_.pop_front();
        }
        // Runs after the queue's lock is released, so finishUpload() can add sessions while one is
        // being judged.
        process(s);
    }
}

// The slow part, up to the UPO, runs without mutex_ so that requests go on being answered. It
// reads only fields that no longer change once the session is finished. The result is then
// recorded under the lock in one piece.
void GatewayServer::process(const SessionPtr &s) {
    QStringList files;
    for (const Blob &b : s->blobs)
        files.append(b.file);
    SessionProcessor::Result r =
        processor_->process(s->meta, files, [this](const QString &sha) { return acceptedRef(sha); });
    if (!r.document.isEmpty()) {
        QDir().mkpath(s->dir + QStringLiteral("document"));
        writeFile(s->dir + QStringLiteral("document/") + s->meta.fileName, r.document);
    }
    QByteArray upo;
    if (r.code == 200) {
        UpoWriter::Fields f;
        f.referenceNumber = s->ref;
        f.documentSha256 = s->meta.sha256;
        f.receivedSha256 = s->receivedSha256;
        // The form's KodFormularza: the document met the schema that fixes it.
        const SchemaSet::Form *form = schemas_->form(s->meta.systemCode);
        f.structureName = form->fileName;
        f.received = s->finishedAt;
        f.nip1 = r.nip1;
        f.kodUrzedu = r.kodUrzedu;
        f.systemCode = form->systemCode;
        f.schemaVersion = form->schemaVersion;
        // The form code comes from the schema if it gives one, and otherwise from what the
        // metadata declared.
        f.formCode = form->formCode.isEmpty() ? s->meta.formCode : form->formCode;
        QString why;
        upo = upoWriter_->write(f, &why);
        // Without a UPO the document does not count as accepted: the code becomes 408 with the
        // reason in the details, and its hash is not recorded, so it can be sent again.
        if (upo.isEmpty()) {
            r.code = 408;
            r.details = why;
        }
    }
    // The duplicate test and the insertion must share one lock. If session A has recorded a hash,
    // a later session B with the same hash changes from 200 to 407, loses its UPO and names A as
    // the original.
    std::lock_guard<std::mutex> lock(mutex_);
    if (r.code == 200) {
        // Two sessions of one document may both have got this far.
        if (const QString original = accepted_.value(s->meta.sha256); !original.isEmpty()) {
            r.code = 407;
            r.originalRef = original;
            upo.clear();
        } else {
            accepted_.insert(s->meta.sha256, s->ref);
            // One line per document, hash and reference with a space between, which is how
            // loadData() splits it.
            appendFile(dataDir_ + QStringLiteral("accepted.txt"),
                       (s->meta.sha256 + QLatin1Char(' ') + s->ref + QLatin1Char('\n')).toUtf8());
            writeFile(s->dir + QStringLiteral("upo.xml"), upo);
        }
    }
    s->code = r.code;
    // The text for 407 has a place for the original reference; the others are used as they stand.
    s->description = r.code == 407 ? SessionProcessor::description(407).arg(r.originalRef)
                                   : SessionProcessor::description(r.code);
    s->details = r.details;
    s->upo = upo;
    // Becomes visible together with the fields above, since status() reads them under the same
    // mutex: a client sees either 120 or the complete result.
    s->state = Session::State::Done;
    JsonWriter w;
    w.beginObject().key("Code").value(qint64(s->code)).key("Description").value(s->description);
    w.key("Details").value(s->details).key("Upo").value(QString::fromUtf8(upo)).endObject();
    // This file marks the session as judged. loadData() restores only folders that have one, and
    // reads these same four keys.
    writeFile(s->dir + QStringLiteral("status.json"), w.result());
}

void GatewayServer::loadData() {
    // Filed documents and their answers survive a restart.
    QFile accepted(dataDir_ + QStringLiteral("accepted.txt"));
    if (accepted.open(QIODevice::ReadOnly))
        for (const QByteArray &line : accepted.readAll().split('\n')) {
            const QList<QByteArray> parts = line.trimmed().split(' ');
            // The piece after the last line break is empty and splits into one field, so it is
            // skipped, as is any line without exactly two fields.
            if (parts.size() == 2)
                accepted_.insert(QString::fromLatin1(parts[0]), QString::fromLatin1(parts[1]));
        }
    static const QRegularExpression refName(QStringLiteral("^[0-9a-f]{32}$"));
    for (const QFileInfo &fi : QDir(dataDir_).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Skips folders that are no sessions, such as refused/.
        if (!refName.match(fi.fileName()).hasMatch())
            continue;
        QFile f(fi.absoluteFilePath() + QStringLiteral("/status.json"));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        // The restored session has neither blobs nor metadata. It needs none, because in state
        // Done uploads and a second finish are refused and only status() has something to answer.
        auto s = std::make_shared<Session>();
        s->ref = fi.fileName();
        s->dir = fi.absoluteFilePath() + QLatin1Char('/');
        s->state = Session::State::Done;
        // The delay counts as already served: the next poll raises the count above delayStatus and
        // gets the result at once.
        s->polls = options_.delayStatus;
        s->code = o.value(QStringLiteral("Code")).toInt();
        s->description = o.value(QStringLiteral("Description")).toString();
        s->details = o.value(QStringLiteral("Details")).toString();
        s->upo = o.value(QStringLiteral("Upo")).toString().toUtf8();
        sessions_.insert(s->ref, s);
    }
}

// Writes each request to the common log and, if it named a known session, to that session's log
// too. It locks mutex_, which the handler has released by then.
void GatewayServer::logRequest(const httplib::Request &req, const httplib::Response &res) {
    QString target = QString::fromStdString(req.path);
    // The blob token is a secret of the session: never logged.
    if (!req.params.empty() && !req.has_param("sig")) {
        // Reached only without a "sig" parameter; with one, the whole query is left out, not just
        // the token.
        QStringList q;
        for (const auto &[k, v] : req.params)
            q.append(QString::fromStdString(k) + QLatin1Char('=') + QString::fromStdString(v));
        target += QLatin1Char('?') + q.join(QLatin1Char('&'));
    }
    const QByteArray line =
        QStringLiteral("%1 %2 %3 %4 -> %5 (%6 B)\n")
            .arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs),
                 QString::fromStdString(req.remote_addr), QString::fromStdString(req.method), target)
            .arg(res.status)
            .arg(res.body.size())
            .toUtf8();
    // Needed for the session lookup, and it also keeps lines from several server threads from
    // mixing in the files.
    std::lock_guard<std::mutex> lock(mutex_);
    appendFile(dataDir_ + QStringLiteral("requests.log"), line);
    if (const SessionPtr s = sessions_.value(tCurrentRef))
        appendFile(s->dir + QStringLiteral("log.txt"), line);
}
