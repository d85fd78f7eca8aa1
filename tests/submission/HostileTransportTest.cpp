// The signing library's HTTPS against a hostile gateway on loopback: an
// answer that drips, a redirect to another service of the same host, an
// address in clear. Nothing may hang a command or take another service's
// word for the gateway's.
#include "SubmissionTestSupport.h"

#include "shell/PathInit.h"
#include "submission/DllLib.h"
#include "submission/GetUPO.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSettings>

#include <httplib.h>

#include <chrono>
#include <thread>

using namespace subtest;

namespace {

// Two bytes a second, for as long as the client listens.
void drip(httplib::Response &res) {
    res.set_chunked_content_provider("application/json", [](size_t, httplib::DataSink &sink) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return sink.write(" ", 1);
    });
}

} // namespace

TEST(HostileTransport, DrippingAnswersRedirectsAndClearAddressesAreRefused) {
    TestHome home;
    ASSERT_TRUE(QFile::copy(TestHome::binDir() + TdllLib::VantelSignFileName(),
                            home.file(TdllLib::VantelSignFileName())));
    {
        QSettings ini(home.file("ini/taliron.ini"), QSettings::IniFormat);
        ini.setValue("Bramka/CA", tlsFiles().cert);
    }
    TPathInit paths(home.path());
    TestGateway gateway, other;
    const EnvScope limit("TALIRON_HTTP_TIMEOUT", "3");
    const TGatewaySettings settings = gateway.settings(home.path());
    const std::string ref = "0a1b2c3d4e5f60718293a4b5c6d7e8f9";
    other.status[ref] = statusJson(200, "ok", upoXml());

    // Status and InitUploadSigned that drip: ended by the total limit.
    gateway.onStatus = [](const httplib::Request &, httplib::Response &res) { drip(res); };
    gateway.onInit = [](const httplib::Request &, httplib::Response &res) { drip(res); };
    QElapsedTimer clock;
    clock.start();
    TGetUPO get(settings);
    EXPECT_EQ(get.GetUpo(QString::fromStdString(ref), false), TGetUPO::MsgNoAnswer());
    EXPECT_EQ(get.getResultUPOCode(), QString());
    const QString metadata = home.file("meta.xml");
    {
        QFile f(metadata);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<InitUpload/>");
    }
    EXPECT_EQ(
        TdllLib::SendStreamHttpsUni(TdllLib::PackUtf8(gateway.baseUrl() + "/api/Storage/InitUploadSigned"),
                                    TdllLib::PackUtf8(metadata)),
        QString());
    EXPECT_LT(clock.elapsed(), 20000);

    // A redirect to another port of the same host is not followed.
    gateway.onStatus = [&other](const httplib::Request &req, httplib::Response &res) {
        res.set_redirect(other.baseUrl().toStdString() + req.path);
    };
    get.GetUpo(QString::fromStdString(ref), false);
    EXPECT_EQ(get.getResultUPOCode(), QString());
    EXPECT_EQ(other.count("/api"), 0);

    // The gateway named in clear is not asked at all.
    TGatewaySettings clear = settings;
    clear.productionUrl.replace("https://", "http://");
    TGetUPO plain(clear);
    EXPECT_EQ(plain.GetUpo(QString::fromStdString(ref), false), TGetUPO::MsgNoAnswer());
}
