#pragma once

#include "Crypto.h"
#include "Faults.h"
#include "InitUploadCheck.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QTemporaryDir>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

class SchemaSet;
class SessionProcessor;
class UpoWriter;

// The gateway's four operations, the blob store and a loopback admin
// endpoint for faults, over one HTTP(S) server.
class GatewayServer {
public:
    struct Options {
        QString keysDir;
        QString dataDir; // empty: a temporary folder
        QString schemasDir;
        QString trustedDir; // empty: the keys folder's ca.pem
        QString tlsCert, tlsKey;
        bool plain = false;
        int port = 0;
        bool testMode = false;
        int delayStatus = 0;
        QList<Faults::Fault> faults;
    };

    explicit GatewayServer(const Options &options);
    ~GatewayServer();
    GatewayServer(const GatewayServer &) = delete;
    GatewayServer &operator=(const GatewayServer &) = delete;

    // Loads keys and schemas and binds the port; false with the reason.
    bool start(QString *why);
    // After a failed start: the port was held by another program.
    bool portTaken() const { return portTaken_; }
    QString url() const { return url_; }
    // Serves until stop() is called from another thread.
    void run();
    // Whether run() is serving: a stop() before then is lost on the HTTP
    // library, which ends only a loop that has begun.
    bool running() const;
    void stop();

private:
    struct Blob {
        QString name, fileName, token, file;
        bool claimed = false;  // its token has been used
        bool received = false; // stored
    };
    struct Session {
        QString ref, dir;
        UploadMetadata meta;
        QString receivedSha256;
        QList<Blob> blobs;
        enum class State { Open, Finished, Done } state = State::Open;
        int polls = 0;
        QDateTime finishedAt;
        int code = 100;
        QString description, details;
        QByteArray upo;
    };
    using SessionPtr = std::shared_ptr<Session>;

    void dispatch(const httplib::Request &req, httplib::Response &res);
    void initUpload(const httplib::Request &req, httplib::Response &res);
    void putBlob(const httplib::Request &req, httplib::Response &res, const QString &ref,
                 const QString &blob);
    void finishUpload(const httplib::Request &req, httplib::Response &res);
    void status(const httplib::Request &req, httplib::Response &res, const QString &ref);
    void admin(const httplib::Request &req, httplib::Response &res);

    void process(const SessionPtr &s);
    void workerLoop();
    QString acceptedRef(const QString &sha256) const;
    void loadData();
    void logRequest(const httplib::Request &req, const httplib::Response &res);

    Options options_;
    QString dataDir_;
    std::unique_ptr<QTemporaryDir> tempData_;
    std::unique_ptr<httplib::Server> server_;
    std::unique_ptr<SchemaSet> schemas_;
    std::unique_ptr<InitUploadCheck> check_;
    std::unique_ptr<SessionProcessor> processor_;
    std::unique_ptr<UpoWriter> upoWriter_;
    crypto::PKeyPtr gatewayKey_;
    crypto::X509Ptr gatewayCert_;
    Faults faults_;
    QString url_;
    int port_ = 0;
    bool portTaken_ = false;

    mutable std::mutex mutex_; // sessions, accepted documents, logs
    QHash<QString, SessionPtr> sessions_;
    QHash<QString, QString> accepted_; // document SHA-256 (Base64) -> reference number

    std::mutex queueMutex_;
    std::condition_variable queueCv_;
    std::deque<SessionPtr> queue_;
    bool stopping_ = false;
    std::thread worker_;
};
