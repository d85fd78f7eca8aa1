// A whole send through the exports against the local gateway, up to
// status 200 with a UPO.
#include "SignerTestSupport.h"

#include "common/TestHome.h"
#include "signer/VantelSignXML.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <QUrl>

#include <httplib.h>

namespace {

// taliron-gateway-sim with fresh keys, on a free port, in test mode.
class LocalGateway {
public:
    // Makes the keys in one run of the program, then starts the server in a second one. Port 0
    // lets the system pick a free port, so the address is known only from the line the server
    // prints. Each failure on the way leaves url_ empty, and the test has to check url() before
    // using the gateway.
    LocalGateway(const QString &keys, const QString &data) {
        const QString program = TestHome::binDir() + QStringLiteral("taliron-gateway-sim");
        if (!QFileInfo::exists(program))
            return;
        EXPECT_EQ(run(program, {QStringLiteral("--make-keys"), keys}), 0);
        proc_.start(program,
                    {QStringLiteral("--keys"), keys, QStringLiteral("--data"), data, QStringLiteral("--port"),
                     QStringLiteral("0"), QStringLiteral("--test-mode"), QStringLiteral("--schemas"),
                     TestHome::sourceDir() + QStringLiteral("data/xsd")});
        if (!proc_.waitForStarted(10000))
            return;
        // Waits up to 100 times 100 ms, about 10 s, for a whole line. canReadLine() is tested and
        // not just the arrival of data, because the line may come in pieces.
        for (int i = 0; i < 100 && !proc_.canReadLine(); ++i)
            proc_.waitForReadyRead(100);
        const QString line = QString::fromUtf8(proc_.readLine()).trimmed();
        // "listening on " is 13 characters long, so mid(13) keeps exactly the address after it.
        if (line.startsWith(QLatin1String("listening on ")))
            url_ = line.mid(13);
    }
    // Asks the server to end first and kills it after 5 s, so that a stuck gateway does not
    // outlive the test.
    ~LocalGateway() {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.terminate();
            if (!proc_.waitForFinished(5000))
                proc_.kill();
        }
    }
    static bool isBuilt() {
        return QFileInfo::exists(TestHome::binDir() + QStringLiteral("taliron-gateway-sim"));
    }
    QString url() const { return url_; }

private:
    QProcess proc_;
    QString url_;
};

// A missing member or one that is not a string gives an empty string, which the callers then catch
// with their own checks.
QString member(const QJsonObject &o, const char *name) {
    return o.value(QLatin1String(name)).toString();
}

} // namespace

TEST_F(SignerTest, AWholeSendThroughTheExportsReachesStatus200WithAUpo) {
    if (!LocalGateway::isBuilt())
        GTEST_SKIP() << "taliron-gateway-sim is not built";
    // The gateway fills this folder while it is being constructed. The files copied and named
    // below exist only after that, so the gateway has to come first.
    const QString keys = folder(QStringLiteral("Klucze bramy"));
    LocalGateway gateway(keys, folder(QStringLiteral("Dane bramy")));
    ASSERT_FALSE(gateway.url().isEmpty());

    // The program folder as a user sets it up for the local gateway.
    ASSERT_TRUE(
        QFile::copy(keys + QStringLiteral("gateway-cert.pem"), home + QStringLiteral("rsa_test.pem")));
    // Gives the library the gateway's CA, the signing certificate and the file with its password,
    // so that neither the choice of a certificate nor its password needs a dialog.
    writeFile(home + QStringLiteral("ini/taliron.ini"),
              "[Bramka]\nCA=" + (keys + QStringLiteral("ca.pem")).toUtf8() +
                  "\n[Certyfikat]\nPlik=" + (keys + QStringLiteral("signer.p12")).toUtf8() +
                  "\nPlikHasla=" + (keys + QStringLiteral("signer.pass")).toUtf8() + "\n");

    const QString work = folder(QStringLiteral("Wysyłka do bramy ąę"));
    const QString name = QStringLiteral("JPK_VAT_2018-01");
    const QByteArray jpk = readFile(TestHome::fixturesDir() + QStringLiteral("documents/v3-a.xml"));
    ASSERT_FALSE(jpk.isEmpty());
    writeFile(work + name + QStringLiteral(".xml"), jpk);
    // The entry inside the zip carries the same name as the XML file beside it.
    makeZip(work + name + QStringLiteral(".zip"), name + QStringLiteral(".xml"), jpk);

    ASSERT_EQ(TSignerLib::DoJpkInitUploadFile(
                  work, name + QStringLiteral(".xml"), name + QStringLiteral(".upload.xml"),
                  name + QStringLiteral(".zip"), name + QStringLiteral(".zip.aes"),
                  home + QStringLiteral("rsa_test.pem")),
              VANTEL_INIT_OK);
    // The export returns several fields joined by '#'. The first one is the identifier that the
    // signing call expects, so "A#B#C" would give "A".
    const QString id = TSignerLib::SelectX509Certificate().section(QLatin1Char('#'), 0, 0);
    ASSERT_FALSE(id.isEmpty());
    ASSERT_EQ(TSignerLib::DoSignXMLFile_WithSerial(work + name + QStringLiteral(".upload.xml"),
                                                   work + name + QStringLiteral(".upload.xades.xml"), id),
              VANTEL_SIGN_OK);

    // Unsigned metadata: the gateway's 400 answer comes back as it is.
    const QString init =
        gateway.url() +
        QStringLiteral("/api/Storage/InitUploadSigned?enableValidateQualifiedSignature=false");
    // The signed file exists by now, but the unsigned one is sent on purpose. The export must hand
    // back the body of an error answer, so that the caller can read its Code.
    const QJsonObject refused =
        QJsonDocument::fromJson(
            TSignerLib::SendStreamHttpsUni(init, work + name + QStringLiteral(".upload.xml")).toUtf8())
            .object();
    EXPECT_EQ(refused.value(QStringLiteral("Code")).toInt(), 110);

    const QString answer =
        TSignerLib::SendStreamHttpsUni(init, work + name + QStringLiteral(".upload.xades.xml"));
    // An answer that is not JSON becomes an empty object, which the check of the reference number
    // catches and prints.
    const QJsonObject session = QJsonDocument::fromJson(answer.toUtf8()).object();
    const QString ref = member(session, "ReferenceNumber");
    ASSERT_FALSE(ref.isEmpty()) << answer.toStdString();
    const QJsonObject upload =
        session.value(QStringLiteral("RequestToUploadFileList")).toArray().first().toObject();
    EXPECT_EQ(member(upload, "FileName"), name + QStringLiteral(".zip.aes"));
    // The address comes from the gateway's answer and is used as given. FinishUpload later refers
    // to the same upload by its BlobName, not by its FileName.
    ASSERT_EQ(TSignerLib::SendJpkBlobToAzure(member(upload, "Url"), work + name + QStringLiteral(".zip.aes")),
              VANTEL_BLOB_OK);

    // The program finishes the upload itself.
    const QUrl base(gateway.url());
    // This client is separate from the library, so it does not take its CA from the settings file.
    // Without the path set below, verification would reject the gateway's own certificate.
    httplib::SSLClient client(base.host().toStdString(), base.port());
    const std::string ca = QString(keys + QStringLiteral("ca.pem")).toStdString();
    client.set_ca_cert_path(ca.c_str());
    client.enable_server_certificate_verification(true);
    const QJsonObject finish{{QStringLiteral("ReferenceNumber"), ref},
                             {QStringLiteral("AzureBlobNameList"), QJsonArray{member(upload, "BlobName")}}};
    const auto finished = client.Post("/api/Storage/FinishUpload",
                                      QJsonDocument(finish).toJson().toStdString(), "application/json");
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->status, 200);

    QJsonObject status;
    // Asks up to 50 times with 100 ms between the calls, so about 5 s plus the requests. Codes
    // below 200 mean to keep waiting, and so does an unreadable answer, which gives 0. A code of
    // 200 or more ends the loop even if it is an error; the check after the loop tells success
    // from failure.
    for (int i = 0; i < 50; ++i) {
        status = QJsonDocument::fromJson(
                     TSignerLib::HttpsGetUni(gateway.url() + QStringLiteral("/api/Storage/Status/") + ref)
                         .toUtf8())
                     .object();
        const int code = status.value(QStringLiteral("Code")).toInt();
        if (code >= 200)
            break;
        QThread::msleep(100);
    }
    EXPECT_EQ(status.value(QStringLiteral("Code")).toInt(), 200) << member(status, "Details").toStdString();
    EXPECT_TRUE(member(status, "Upo").contains(QStringLiteral("5261040828")));
    EXPECT_TRUE(TSignerLib::isUnloaded());
}
