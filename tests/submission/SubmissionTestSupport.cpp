#include "SubmissionTestSupport.h"

#include "submission/DllLib.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <httplib.h>

namespace subtest {

const TlsFiles &tlsFiles() {
    // Must come before files, whose initializer builds paths in it. Being static, it keeps the
    // pair on disk until the process ends.
    static QTemporaryDir dir;
    static TlsFiles files = [] {
        TlsFiles f{dir.filePath(QStringLiteral("tls-cert.pem")), dir.filePath(QStringLiteral("tls-key.pem"))};
        QProcess p;
        p.start(QStringLiteral("openssl"),
                {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                 QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                 QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                 QStringLiteral("-keyout"), f.key, QStringLiteral("-out"), f.cert, QStringLiteral("-days"),
                 QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                 QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost")});
        p.waitForFinished(30000);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return f;
    }();
    return files;
}

QString fakesDir() {
    return QStringLiteral(TALIRON_FAKES_DIR) + QLatin1Char('/');
}

TestGateway::TestGateway() {
    const TlsFiles &tls = tlsFiles();
    server_ = std::make_unique<httplib::SSLServer>(QFile::encodeName(tls.cert).constData(),
                                                   QFile::encodeName(tls.key).constData());
    // Handlers must be in place before the server thread starts. The routes below look up onInit
    // and the others at request time, so a test can replace one later without registering it
    // again. mutex_ does not cover these members, so replace them while no request is under way.
    reset();
    server_->Post("/api/Storage/InitUploadSigned",
                  [this](const httplib::Request &req, httplib::Response &res) {
                      record(req);
                      onInit(req, res);
                  });
    server_->Put(R"(/blob/(.*))", [this](const httplib::Request &req, httplib::Response &res) {
        record(req);
        onBlob(req, res);
    });
    server_->Post("/api/Storage/FinishUpload", [this](const httplib::Request &req, httplib::Response &res) {
        record(req);
        onFinish(req, res);
    });
    server_->Get(R"(/api/Storage/Status/(.*))", [this](const httplib::Request &req, httplib::Response &res) {
        record(req);
        onStatus(req, res);
    });
    // Binding happens here and not in the thread, so port_ is known before anyone asks for
    // baseUrl().
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Returns only once the server accepts work, so a request or the destructor's stop() right
    // after construction finds it running.
    while (!server_->is_running())
        std::this_thread::yield();
}

// Entries a test put in the status map survive this; only the handlers, the two names and the
// recorded requests go back to their start.
void TestGateway::reset() {
    clearSeen();
    reference = "0a1b2c3d4e5f60718293a4b5c6d7e8f9";
    blobName = "blob-0001";
    onInit = [this](const httplib::Request &, httplib::Response &res) {
        // Built per request, because reset() first runs before the port is bound. The %2B is an
        // encoded plus: a client that decoded the URL and sent it on would show a different target
        // in Seen.
        const std::string url = baseUrl().toStdString() + "/blob/upload-1?token=t0k%2Ben";
        res.set_content("{\"ReferenceNumber\":\"" + reference +
                            "\",\"TimeoutInSec\":900,\"RequestToUploadFileList\":[{\"BlobName\":\"" +
                            blobName + "\",\"FileName\":\"plik.zip.aes\",\"Url\":\"" + url +
                            "\",\"Method\":\"PUT\",\"HeaderList\":[{\"Key\":\"x-ms-blob-type\",\"Value\":"
                            "\"BlockBlob\"}]}]}",
                        "application/json");
    };
    // 201 Created is how a blob store confirms an upload.
    onBlob = [](const httplib::Request &, httplib::Response &res) { res.status = 201; };
    onFinish = [](const httplib::Request &, httplib::Response &res) {
        res.set_content("{}", "application/json");
    };
    onStatus = [this](const httplib::Request &req, httplib::Response &res) {
        const std::string ref = req.matches[1];
        // The mutex is not recursive. This works because record() has released it before the
        // handler runs, so handlers may also call seen() or count().
        std::lock_guard lock(mutex_);
        const auto it = status.find(ref);
        if (it == status.end()) {
            // An unknown reference gets HTTP 400 with code 300 in the body; a known one gets its
            // stored text verbatim with the default 200.
            res.status = 400;
            res.set_content(statusJson(300, "Nieprawidłowy numer referencyjny"), "application/json");
        } else {
            res.set_content(it->second, "application/json");
        }
    };
}

TestGateway::~TestGateway() {
    // stop() makes listen_after_bind() return, which lets join() finish. Destroying a thread that
    // is still joinable would end the process.
    server_->stop();
    thread_.join();
}

QString TestGateway::baseUrl() const {
    return QStringLiteral("https://127.0.0.1:%1").arg(port_);
}

// Production and test addresses both lead here, so requests for either are recorded together.
// programFolder must end in a separator, as file names are appended directly: "/tmp/x/" gives
// "/tmp/x/rsa.pem".
TGatewaySettings TestGateway::settings(const QString &programFolder) const {
    TGatewaySettings s;
    s.productionUrl = baseUrl();
    s.testUrl = baseUrl();
    s.caFile = tlsFiles().cert;
    s.productionKey = programFolder + QStringLiteral("rsa.pem");
    s.testKey = programFolder + QStringLiteral("rsa_test.pem");
    return s;
}

// Runs on the server's threads, hence the lock. A missing header is stored as an empty string.
void TestGateway::record(const httplib::Request &req) {
    std::lock_guard lock(mutex_);
    Seen s{req.method,
           req.path,
           req.target,
           req.body,
           req.get_header_value("Content-Type"),
           req.get_header_value("Content-Length")};
    seen_.push_back(std::move(s));
}

// Returns a copy, so a test can walk it while further requests arrive.
std::vector<Seen> TestGateway::seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
}

int TestGateway::count(const std::string &pathPrefix) const {
    std::lock_guard lock(mutex_);
    // rfind() from position 0 can match only at the start, so each path with the prefix adds one:
    // "/blob" counts "/blob/upload-1" but not "/api/blob". An empty prefix counts every request.
    int n = 0;
    for (const Seen &s : seen_)
        n += s.path.rfind(pathPrefix, 0) == 0;
    return n;
}

void TestGateway::clearSeen() {
    std::lock_guard lock(mutex_);
    seen_.clear();
}

FakeHome::FakeHome(TestHome::Db db) : home_(std::make_unique<TestHome>(db)) {
    log_ = home_->file(QStringLiteral("fake-calls.log"));
    qputenv("FAKE_VANTEL_LOG", QFile::encodeName(log_));
    qputenv("TALIRON_GATEWAY_CA", QFile::encodeName(tlsFiles().cert));
    installBrevik();
    installFake(QStringLiteral("full"), TdllLib::VantelSignFileName());
}

FakeHome::~FakeHome() {
    qunsetenv("FAKE_VANTEL_LOG");
    qunsetenv("TALIRON_GATEWAY_CA");
}

void FakeHome::installBrevik() {
    const QString target = home_->file(TdllLib::BrevikFileName());
    // QFile::copy refuses to overwrite, so an earlier copy has to go first. installFake() does the
    // same.
    QFile::remove(target);
    ASSERT_TRUE(QFile::copy(TestHome::binDir() + TdllLib::BrevikFileName(), target)) << "build brevik first";
}

// The variant picks only the source folder. The installed name stays the same, so one variant
// replaces another in place.
void FakeHome::installFake(const QString &variant, const QString &fileName) {
    const QString target = home_->file(fileName);
    QFile::remove(target);
    ASSERT_TRUE(QFile::copy(fakesDir() + variant + QLatin1Char('/') + fileName, target))
        << "missing stand-in " << variant.toStdString() << "/" << fileName.toStdString();
}

void FakeHome::remove(const QString &fileName) {
    QFile::remove(home_->file(fileName));
}

QStringList FakeHome::calls() const {
    QFile f(log_);
    // No log means nothing was logged, which is an empty list and not an error.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // The final line end leaves an empty last piece: "a\nb\n" splits into "a", "b" and "", and two
    // calls remain.
    lines.removeAll(QString());
    return lines;
}

void FakeHome::clearCalls() {
    QFile::remove(log_);
}

// qgetenv() gives an empty array both for an unset variable and for an empty one; had_ tells them
// apart for the destructor. The name is kept as a pointer, so it must outlive the object; a
// literal does.
EnvScope::EnvScope(const char *name, const QByteArray &value)
    : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
    qputenv(name, value);
}

EnvScope::~EnvScope() {
    if (had_)
        qputenv(name_, old_);
    else
        qunsetenv(name_);
}

QString simBinary() {
    return TestHome::binDir() + "taliron-gateway-sim";
}

// Keys made once per run by the gateway itself.
QString keysDir() {
    static QTemporaryDir dir;
    static const QString keys = [] {
        // Ends in a slash, so callers append bare file names. A failed run is reported once, and
        // the path is still cached.
        const QString k = dir.path() + "/klucze/";
        QProcess p;
        p.start(simBinary(), {"--make-keys", k});
        p.waitForFinished(60000);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return k;
    }();
    return keys;
}

SimGateway::SimGateway() {
    process_.setProgram(simBinary());
    // Port 0 lets the system pick a free port, so several gateways can run side by side; the
    // chosen address comes back on the first output line. Keys are shared between instances, the
    // data folder is not.
    process_.setArguments({"--keys", keysDir(), "--data", data_.path(), "--schemas",
                           TestHome::sourceDir() + "data/xsd", "--port", "0", "--test-mode"});
    process_.start();
    QElapsedTimer t;
    t.start();
    // Waits in short slices until a full line is there, the process has ended, or 30 seconds have
    // passed.
    while (!process_.canReadLine() && process_.state() != QProcess::NotRunning && t.elapsed() < 30000)
        process_.waitForReadyRead(200);
    const QString first = QString::fromUtf8(process_.readLine()).trimmed();
    // The prefix is 13 characters long, so mid(13) is the address alone. Any other first line
    // leaves url_ empty, which tests check to see that the gateway started.
    if (first.startsWith("listening on "))
        url_ = first.mid(13);
}

SimGateway::~SimGateway() {
    // Asks politely first and kills after five seconds. The last wait lets the process end before
    // data_, declared earlier and so destroyed later, removes its folder.
    process_.terminate();
    if (!process_.waitForFinished(5000))
        process_.kill();
    process_.waitForFinished(5000);
}

void SimGateway::fault(const QString &spec) {
    httplib::Client cli(url_.toStdString());
    cli.set_ca_cert_path((QString(keysDir() + "ca.pem")).toStdString().c_str());
    cli.enable_server_certificate_verification(true);
    // Earlier faults are cleared first, so they never add up; an empty spec stops there. times=1
    // limits the new one to a single request.
    cli.Delete("/admin/faults");
    if (!spec.isEmpty()) {
        const auto res = cli.Post("/admin/faults?times=1", spec.toStdString(), "text/plain");
        EXPECT_TRUE(res && res->status == 200) << spec.toStdString();
    }
}

RealHome::RealHome(const QString &gatewayUrl) : home(TestHome::Db::Upgraded) {
    for (const QString &lib : {TdllLib::BrevikFileName(), TdllLib::VantelSignFileName()})
        EXPECT_TRUE(QFile::copy(TestHome::binDir() + lib, home.file(lib))) << lib.toStdString();
    // Values reach the file at the latest when this object is destroyed at the end of the
    // constructor, before a test can run the program on this folder.
    QSettings ini(home.file("ini/taliron.ini"), QSettings::IniFormat);
    ini.setValue("Bramka/Produkcja", gatewayUrl);
    ini.setValue("Bramka/Test", gatewayUrl);
    ini.setValue("Bramka/CA", QString(keysDir() + "ca.pem"));
    ini.setValue("Bramka/KluczProdukcja", QString(keysDir() + "gateway-cert.pem"));
    ini.setValue("Bramka/KluczTest", QString(keysDir() + "gateway-cert.pem"));
    ini.setValue("Certyfikat/Plik", QString(keysDir() + "signer.p12"));
    ini.setValue("Certyfikat/PlikHasla", QString(keysDir() + "signer.pass"));
}

std::string upoXml(const QString &nip, const QString &kodUrzedu) {
    // The reference number equals TestGateway's default, so this receipt fits an upload made with
    // its standard answers. Only the NIP and the office code vary.
    const QString xml =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<Potwierdzenie wersjaSchemy=\"6-0\">\r\n"
            "<NazwaPodmiotuPrzyjmujacego>Ministerstwo Finans&#xF3;w</NazwaPodmiotuPrzyjmujacego>\r\n"
            "<NumerReferencyjny>0a1b2c3d4e5f60718293a4b5c6d7e8f9</NumerReferencyjny>\r\n"
            "<SkrotDokumentu>ZZEMD0SHu8b3AeRIOU30OcT9+nrxFTWHaXNdqnif9FQ=</SkrotDokumentu>\r\n"
            "<SkrotZlozonejStruktury>d41d8cd98f00b204e9800998ecf8427e</SkrotZlozonejStruktury>\r\n"
            "<NazwaStrukturyLogicznej>Schemat_JPK_VAT(3)_v1-1.xsd</NazwaStrukturyLogicznej>\r\n"
            "<DataWplyniecia>2018-07-02T08:01:21.000+02:00</DataWplyniecia>\r\n"
            "<StempelCzasu>MjAxOC0wNy0wMlQwODowMToyMS4wMDArMDI6MDA=</StempelCzasu>\r\n"
            "<NIP1>%1</NIP1>\r\n"
            "<NIP2> </NIP2><PESEL2>44051401458</PESEL2>\r\n"
            "<KodUrzedu>%2</KodUrzedu>\r\n"
            "<KodFormularza kodSystemowy=\"JPK_VAT (3)\">JPK_VAT</KodFormularza>\r\n"
            "<Przyjeto>true</Przyjeto>\r\n"
            "</Potwierdzenie>")
            .arg(nip, kodUrzedu);
    return xml.toStdString();
}

std::string statusJson(int code, const std::string &description, const std::string &upo) {
    QJsonObject o;
    o.insert(QStringLiteral("Code"), code);
    o.insert(QStringLiteral("Description"), QString::fromStdString(description));
    o.insert(QStringLiteral("Details"), QString());
    // Without a receipt the key is left out, not sent empty: statusJson(200, "ok") has Code,
    // Description, Details and Timestamp only. QJsonDocument escapes the quotes and line ends of
    // the receipt's XML.
    if (!upo.empty())
        o.insert(QStringLiteral("Upo"), QString::fromStdString(upo));
    o.insert(QStringLiteral("Timestamp"), QStringLiteral("2018-07-02T08:01:21+02:00"));
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace subtest
