#pragma once

#include "common/TestHome.h"
#include "submission/GatewaySettings.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class SSLServer;
struct Request;
struct Response;
} // namespace httplib

namespace subtest {

// A TLS pair for 127.0.0.1, made once per run with the openssl tool; the
// certificate is its own CA.
struct TlsFiles {
    QString cert;
    QString key;
};
const TlsFiles &tlsFiles();

// The folder holding the stand-in libraries: full/ (working ones) and
// empty/ (libraries that export none of the functions).
QString fakesDir();

// A request as the gateway saw it.
struct Seen {
    std::string method;
    std::string path;
    std::string target; // path and query
    std::string body;
    std::string contentType;
    std::string contentLength;
};

// A gateway on loopback over HTTPS inside the test process. The default
// handlers answer a whole send as the Ministry's gateway does; a test
// replaces one to make its stage fail. Status answers come from the status
// map (reference -> JSON), else 300.
class TestGateway {
public:
    using Handler = std::function<void(const httplib::Request &, httplib::Response &)>;

    TestGateway();
    ~TestGateway();

    QString baseUrl() const;
    // The default handlers again, nothing seen.
    void reset();
    TGatewaySettings settings(const QString &programFolder) const;

    Handler onInit;
    Handler onBlob;
    Handler onFinish;
    Handler onStatus;
    std::string reference = "0a1b2c3d4e5f60718293a4b5c6d7e8f9";
    std::string blobName = "blob-0001";
    std::map<std::string, std::string> status; // reference -> whole answer

    std::vector<Seen> seen() const;
    int count(const std::string &pathPrefix) const;
    void clearSeen();

private:
    void record(const httplib::Request &req);

    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<Seen> seen_;
};

// A program folder with a database (or none), brevik and the stand-in
// libraries; TALIRON_GATEWAY_CA names the test gateway's CA for the
// stand-in's requests. Libraries can be taken away again.
class FakeHome {
public:
    explicit FakeHome(TestHome::Db db = TestHome::Db::None);
    ~FakeHome();

    TestHome &home() { return *home_; }
    QString path() const { return home_->path(); }
    void installBrevik();
    void installFake(const QString &variant, const QString &fileName);
    void remove(const QString &fileName);
    // The calls the stand-in signing library logged, one per line.
    QStringList calls() const;
    void clearCalls();

private:
    std::unique_ptr<TestHome> home_;
    QString log_;
};

// Sets an environment variable for a scope.
class EnvScope {
public:
    EnvScope(const char *name, const QByteArray &value);
    ~EnvScope();

private:
    const char *name_;
    QByteArray old_;
    bool had_;
};

// The local gateway's program, and keys it made once per run.
QString simBinary();
QString keysDir();

// taliron-gateway-sim on a free loopback port, in test mode.
class SimGateway {
public:
    SimGateway();
    ~SimGateway();
    QString url() const { return url_; }
    // Makes one stage misbehave for its next request (empty: none).
    void fault(const QString &spec);

private:
    QTemporaryDir data_;
    QProcess process_;
    QString url_;
};

// A program folder with a database, brevik and the signing library, whose
// settings point both gateways at the local one and name its signing
// certificate.
class RealHome {
public:
    explicit RealHome(const QString &gatewayUrl);
    TestHome home;
};

// A small answer for the Status endpoint, and a UPO to put in it.
std::string upoXml(const QString &nip = QStringLiteral("5261040828"),
                   const QString &kodUrzedu = QStringLiteral("0202"));
std::string statusJson(int code, const std::string &description, const std::string &upo = std::string());

} // namespace subtest
