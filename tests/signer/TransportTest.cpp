// HTTPS through the exports against an HTTPS server in the test: answers
// for every status, trust, redirects, and the blob upload's headers.
#include "SignerTestSupport.h"

#include "signer/VantelSignXML.h"

#include <QCryptographicHash>
#include <QFile>

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <thread>

namespace {

// A gateway and blob store of a few routes, on 127.0.0.1 with a
// certificate of the test CA.
class TestServer {
public:
    // The order is fixed: key and certificate first, as the server is built on them, then the
    // routes, the port and the thread. Binding happens here and not on the thread, so port_ is
    // known when the constructor returns. listen_after_bind blocks until stop(), hence the thread.
    TestServer() {
        const auto &k = TTestKeys::get();
        tlsKey_ = testcerts::rsaKey(2048);
        testcerts::CertSpec spec;
        spec.commonName = QStringLiteral("127.0.0.1");
        spec.keyUsage = QStringLiteral("digitalSignature,keyEncipherment");
        tlsCert_ = testcerts::certificate(tlsKey_.get(), spec, k.caCert.get(), k.caKey.get(),
                                          {QStringLiteral("IP:127.0.0.1")});
        server_ = std::make_unique<httplib::SSLServer>(tlsCert_.get(), tlsKey_.get());
        routes();
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
    }
    // stop() makes listen_after_bind return, and then join() can finish. The join has to come
    // before the members go: the handlers use mutex_ and lastPut_, and destroying a thread that is
    // still joinable ends the process.
    ~TestServer() {
        server_->stop();
        thread_.join();
    }

    QString url(const char *path) const {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(port_).arg(QString::fromUtf8(path));
    }

    struct Put {
        httplib::Headers headers;
        std::string body;
    };
    // Returns a copy made under the lock, as a handler on a server thread may write lastPut_ at
    // the same time.
    Put lastPut() {
        std::lock_guard lock(mutex_);
        return lastPut_;
    }
    // The InitUpload answer's HeaderList, as JSON.
    void setHeaderList(const std::string &json) {
        std::lock_guard lock(mutex_);
        headerList_ = json;
    }

private:
    void routes() {
        server_->Get("/api/Storage/Status/ok", [](const httplib::Request &, httplib::Response &res) {
            res.set_content(R"({"Code":200,"Description":"Przetwarzanie dokumentu zakończone poprawnie"})",
                            "application/json");
        });
        server_->Get("/api/Storage/Status/przerwa", [](const httplib::Request &, httplib::Response &res) {
            res.status = 503;
            res.set_content("<!DOCTYPE html><html><body>Przerwa techniczna</body></html>", "text/html");
        });
        server_->Get(R"(/echo/(.*))", [](const httplib::Request &req, httplib::Response &res) {
            // httplib decodes the path before the handler sees it, so getting the original letters
            // back shows that the client encoded them correctly as UTF-8.
            res.set_content(req.path, "text/plain");
        });
        server_->Get("/redirect/same", [](const httplib::Request &, httplib::Response &res) {
            res.set_redirect("/api/Storage/Status/ok");
        });
        server_->Get("/redirect/other", [this](const httplib::Request &, httplib::Response &res) {
            res.set_redirect("https://localhost:" + std::to_string(port_) + "/api/Storage/Status/ok");
            res.set_content("moved", "text/plain");
        });
        server_->Post(
            "/api/Storage/InitUploadSigned", [this](const httplib::Request &req, httplib::Response &res) {
                if (req.get_header_value("Content-Type") != "application/xml" ||
                    req.body.find("<InitUpload") == std::string::npos) {
                    res.status = 400;
                    res.set_content(R"({"Message":"Dokument nie jest podpisany","Code":110})",
                                    "application/json");
                    return;
                }
                std::lock_guard lock(mutex_);
                // headerList_ is pasted in unquoted, so it must be a complete JSON array. The Url
                // leads back to the /blob route of this same server.
                res.set_content(R"({"ReferenceNumber":"a1b2","TimeoutInSec":900,"RequestToUploadFileList":[)"
                                R"({"BlobName":"blob-1","FileName":"JPK.zip.aes","Url":"https://127.0.0.1:)" +
                                    std::to_string(port_) +
                                    R"(/blob/kept?sig=a%2Bb&se=2030","Method":"PUT","HeaderList":)" +
                                    headerList_ + "}]}",
                                "application/json");
            });
        server_->Put(R"(/blob/(\w+))", [this](const httplib::Request &req, httplib::Response &res) {
            {
                std::lock_guard lock(mutex_);
                lastPut_ = {req.headers, req.body};
            }
            const std::string md5 =
                QCryptographicHash::hash(QByteArray::fromStdString(req.body), QCryptographicHash::Md5)
                    .toBase64()
                    .toStdString();
            // The last part of the path picks the outcome: awaria gives 500 before the headers are
            // looked at, ok200 gives 200, and another name, such as kept or derived, gives 201.
            // Both successes need the BlockBlob type and a Content-MD5 equal to the one computed
            // from the body.
            if (req.matches[1] == "awaria")
                res.status = 500;
            else if (req.get_header_value("x-ms-blob-type") != "BlockBlob" ||
                     req.get_header_value("Content-MD5") != md5)
                res.status = 400; // as the blob store does
            else
                res.status = req.matches[1] == "ok200" ? 200 : 201;
        });
    }

    testcerts::Key tlsKey_;
    testcerts::Cert tlsCert_;
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    Put lastPut_;
    std::string headerList_ = "[]";
};

// A port nothing listens on: bound for a moment, then closed.
QString closedUrl() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bind(fd, reinterpret_cast<sockaddr *>(&addr), len);
    // Port 0 in the zeroed address let the kernel choose one; this reads the choice back, in
    // network byte order, hence ntohs below.
    getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    close(fd);
    return QStringLiteral("https://127.0.0.1:%1/api/Storage/Status/ok").arg(ntohs(addr.sin_port));
}

class TransportTest : public SignerTest {
protected:
    // Names the test CA through the environment, the other way besides the settings file. The
    // folder name has a space and a Polish letter, so the path must survive as UTF-8.
    void trustTestCa() {
        const QString ca = folder(QStringLiteral("Urząd CA")) + QStringLiteral("ca.pem");
        testcerts::writePem(ca, TTestKeys::get().caCert.get());
        qputenv("TALIRON_GATEWAY_CA", ca.toUtf8());
    }
    TestServer server;
};

} // namespace

// The order of the steps matters: the untrusted request comes first, then the settings file is
// tried alone, and after its removal the environment variable.
TEST_F(TransportTest, AnswersComeBackWhateverTheirStatusOnlyFromTrustedServers) {
    // Not trusted yet: the system's CAs do not know the test CA.
    EXPECT_EQ(TSignerLib::HttpsGetUni(server.url("/api/Storage/Status/ok")), QString());

    // The CA named in the settings file, relative to the program folder.
    testcerts::writePem(home + QStringLiteral("ini/bramka ca.pem"), TTestKeys::get().caCert.get());
    writeFile(home + QStringLiteral("ini/taliron.ini"), "[Bramka]\nCA=ini/bramka ca.pem\n");
    EXPECT_TRUE(
        TSignerLib::HttpsGetUni(server.url("/api/Storage/Status/ok")).contains(QStringLiteral("zakończone")));
    QFile::remove(home + QStringLiteral("ini/taliron.ini"));
    trustTestCa();

    struct Row {
        const char *path;
        QString expected;
    };
    // An error status still gives its body. A redirect within the host is followed, so the ok
    // route's answer arrives; one to another host is not, so the body of the redirect itself comes
    // back.
    for (const Row &row : {Row{"/api/Storage/Status/ok", QStringLiteral("\"Code\":200")},
                           Row{"/api/Storage/Status/przerwa", QStringLiteral("Przerwa techniczna")},
                           Row{"/redirect/same", QStringLiteral("\"Code\":200")},
                           Row{"/redirect/other", QStringLiteral("moved")}}) {
        SCOPED_TRACE(row.path);
        EXPECT_TRUE(TSignerLib::HttpsGetUni(server.url(row.path)).contains(row.expected));
    }
    // Letters of a path go percent-encoded; plain UTF-16 is read too.
    EXPECT_EQ(TSignerLib::HttpsGetUni(server.url("/echo/żółw ąę")), QStringLiteral("/echo/żółw ąę"));
    EXPECT_EQ(TSignerLib::HttpsGetUniUtf16(server.url("/echo/żółw")), QStringLiteral("/echo/żółw"));
    EXPECT_EQ(TSignerLib::HttpsGetUni(closedUrl()), QString());
    EXPECT_EQ(TSignerLib::HttpsGetUni(QStringLiteral("file:///etc/passwd")), QString());

    // The gateway's refusal is in the body of its 400 answer.
    const QString notXml = folder(QStringLiteral("Metadane źródło")) + QStringLiteral("plik.xml");
    writeFile(notXml, "to nie metadane");
    EXPECT_EQ(TSignerLib::SendStreamHttpsUni(server.url("/api/Storage/InitUploadSigned"), notXml),
              QStringLiteral(R"({"Message":"Dokument nie jest podpisany","Code":110})"));
    EXPECT_EQ(TSignerLib::SendStreamHttpsUni(closedUrl(), notXml), QString());
    EXPECT_TRUE(TSignerLib::isUnloaded());
}

// SendJpkBlobToAzure gets just an address and a file, so the listed headers must have been kept
// from the answer SendStreamHttpsUni received earlier. That makes the order of the two calls part
// of what is tested.
TEST_F(TransportTest, TheBlobUploadCarriesTheHeadersTheInitUploadAnswerNamed) {
    trustTestCa();
    const QString dir = folder(QStringLiteral("Wysyłka żółta"));
    const QString aes = dir + QStringLiteral("JPK.zip.aes");
    const QByteArray bytes = QByteArray("zaszyfrowane ").repeated(5000);
    writeFile(aes, bytes);
    const std::string md5 = QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toBase64().toStdString();
    // Three entries are well formed. The other two must be dropped: one value holds a line break,
    // which would start a further header X-Injected, and one name holds a space, which a header
    // name may not.
    server.setHeaderList(R"([{"Key":"x-ms-blob-type","Value":"BlockBlob"},{"Key":"Content-MD5","Value":")" +
                         md5 +
                         R"("},{"Key":"x-ms-meta-taliron","Value":"z listy"},)"
                         R"({"Key":"X-Evil","Value":"a\r\nX-Injected: 1"},{"Key":"Bad Name","Value":"x"}])");
    const QString meta = dir + QStringLiteral("JPK.upload.xades.xml");
    writeFile(meta, "<?xml version=\"1.0\" encoding=\"utf-8\"?><InitUpload/>");
    const QString answer = TSignerLib::SendStreamHttpsUni(server.url("/api/Storage/InitUploadSigned"), meta);
    ASSERT_TRUE(answer.contains(QStringLiteral("\"Url\""))) << answer.toStdString();
    // Cuts the address out as the text between the quotes after Url, which works because the
    // address itself holds no quote.
    const QString url = answer.section(QStringLiteral("\"Url\":\""), 1).section(QLatin1Char('"'), 0, 0);

    ASSERT_EQ(TSignerLib::SendJpkBlobToAzure(url, aes), VANTEL_BLOB_OK);
    TestServer::Put put = server.lastPut();
    EXPECT_EQ(put.body, bytes.toStdString());
    // Exactly one: the value from the list must not be joined by one the library makes itself.
    EXPECT_EQ(put.headers.count("x-ms-blob-type"), 1u);
    EXPECT_EQ(put.headers.find("x-ms-meta-taliron")->second, "z listy");
    EXPECT_EQ(put.headers.count("X-Evil") + put.headers.count("X-Injected") + put.headers.count("Bad Name"),
              0u);

    // An address no answer named: the two headers the store needs, made here.
    EXPECT_EQ(TSignerLib::SendJpkBlobToAzure(server.url("/blob/derived"), aes), VANTEL_BLOB_OK);
    put = server.lastPut();
    EXPECT_EQ(put.headers.find("Content-MD5")->second, md5);
    EXPECT_EQ(put.headers.count("x-ms-meta-taliron"), 0u);

    // What the answer said wins: a wrong MD5 there is refused by the store.
    server.setHeaderList(R"([{"Key":"Content-MD5","Value":"AAAAAAAAAAAAAAAAAAAAAA=="}])");
    // The same Url comes back with another list, so the earlier headers must give way to the new
    // ones. The store then answers 400, which is reported as VANTEL_BLOB_E_HTTP.
    ASSERT_FALSE(TSignerLib::SendStreamHttpsUni(server.url("/api/Storage/InitUploadSigned"), meta).isEmpty());
    EXPECT_EQ(TSignerLib::SendJpkBlobToAzure(url, aes), VANTEL_BLOB_E_HTTP);

    struct Row {
        const char *what;
        QString url, file;
        int expected;
    };
    // The codes tell the causes apart: E_FILE for a missing file or an empty address, E_NETWORK
    // when no connection was made, E_HTTP for a refusing status. Both 200 and 201 count as
    // success.
    for (const Row &row :
         {Row{"200 accepted", server.url("/blob/ok200"), aes, VANTEL_BLOB_OK},
          Row{"store failure", server.url("/blob/awaria"), aes, VANTEL_BLOB_E_HTTP},
          Row{"no connection", closedUrl(), aes, VANTEL_BLOB_E_NETWORK},
          Row{"no file", server.url("/blob/derived"), dir + QStringLiteral("brak.aes"), VANTEL_BLOB_E_FILE},
          Row{"no address", QString(), aes, VANTEL_BLOB_E_FILE}}) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(TSignerLib::SendJpkBlobToAzure(row.url, row.file), row.expected);
    }
}
