/*
 * Drives the command line as a user would and checks its exit codes, its two output texts and the
 * requests that reach a local test gateway. CliSubmissionTest points the ini file at that gateway,
 * and cli() leaves each run's texts in out and err for the checks that follow. Within a test the
 * steps share one program folder, so a document stored or sent by one command is found by the
 * next. Handlers and answers set on the gateway between runs decide what the next command meets.
 */
#include "SubmissionTestSupport.h"

#include "shell/PathInit.h"
#include "store/DocumentClaim.h"
#include "store/dmJPK.h"
#include "submission/GatewaySettings.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <httplib.h>

#include <atomic>

using namespace subtest;

namespace {

// The command line on a program folder whose settings name the test gateway.
class CliSubmissionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A local object, so its destructor has written the file before the test body runs the
        // first command.
        QSettings ini(fake.path() + "ini/taliron.ini", QSettings::IniFormat);
        ini.setValue("Bramka/Produkcja", gateway.baseUrl());
        ini.setValue("Bramka/Test", QString(gateway.baseUrl() + "/"));
        ini.setValue("Bramka/CA", tlsFiles().cert);
    }

    int cli(const QStringList &args) { return fake.home().runCli(args, &out, &err); }

    // Stores a copy of a fixture and returns its document key, which the command prints on its
    // last line. Text that is no number becomes 0, so a usable key is above 0.
    int store(const QString &fixture) {
        const QString file = dir.filePath("doc.xml");
        // QFile::copy does not overwrite, so the copy of an earlier call has to go first.
        QFile::remove(file);
        EXPECT_TRUE(QFile::copy(TestHome::fixturesDir() + fixture, file));
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_EQ(cli({"store", file}), 0) << err.toStdString();
        return out.trimmed().split('\n').last().trimmed().toInt();
    }

    FakeHome fake{TestHome::Db::Upgraded};
    TestGateway gateway;
    QTemporaryDir dir;
    QString out, err;
};

// Trimming first drops the closing line break, so the last piece is a line with text. An empty
// text gives an empty string, since split still returns one piece.
QString lastLine(const QString &text) {
    return text.trimmed().split('\n').last().trimmed();
}

} // namespace

TEST_F(CliSubmissionTest, SendStatusUpoOfAStoredDocument) {
    const int id = store("documents/v3-a.xml");
    ASSERT_GT(id, 0);
    const QString key = QString::number(id);
    // Not set on the gateway here: it is the number TestGateway gives by default and the one
    // inside upoXml(), so the three have to stay the same.
    const QString ref = "0a1b2c3d4e5f60718293a4b5c6d7e8f9";

    {
        // Another workstation is sending it: left to that one, nothing reaches the gateway.
        TPathInit paths(fake.path());
        TdmJPK dm;
        TDocumentClaim other(dm.Connection(), "INNE-STANOWISKO");
        ASSERT_TRUE(other.claim(id));
        // --yes is given so that the claim is the one reason left to refuse; without it the exit
        // code would be 1 anyway.
        EXPECT_EQ(cli({"send", key, "--yes"}), 1);
        EXPECT_TRUE(out.contains("jest właśnie wysyłany z innego stanowiska")) << out.toStdString();
        EXPECT_EQ(gateway.count("/"), 0);
    }
    // A production send is a filing: without a terminal only --yes sends it.
    EXPECT_EQ(cli({"send", key}), 1);
    EXPECT_TRUE(err.contains("--yes")) << err.toStdString();
    EXPECT_EQ(gateway.count("/"), 0);

    ASSERT_EQ(cli({"send", key, "--yes"}), 0) << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.contains("              √ Wysłano  - Dokument: " + key + " (Hurtownia"))
        << out.toStdString();
    EXPECT_TRUE(out.contains("NIP 5261040828, 01/2018) - Numer Referencyjny: [" + ref + "]"))
        << out.toStdString();
    EXPECT_EQ(lastLine(out), ref);
    EXPECT_TRUE(err.contains("Etap 5/5")) << err.toStdString();
    // A production send carries no query, while a test send adds
    // enableValidateQualifiedSignature=false to this path.
    EXPECT_EQ(gateway.seen().front().target, "/api/Storage/InitUploadSigned");

    ASSERT_EQ(cli({"list"}), 0);
    EXPECT_TRUE(out.contains("\t" + ref + "\t")) << out.toStdString();

    // Taken by the gateway (120): not again, and the number is named.
    std::atomic<int> polls = 0;
    const std::string upo = upoXml();
    // httplib calls this from its own threads while the test resets and reads polls, hence the
    // atomic. The first query after a reset raises polls to 1 and gets 120; the second raises it
    // to 2 and gets 200 with the receipt. Both polls and upo are captured by reference and must
    // outlive the requests.
    gateway.onStatus = [&](const httplib::Request &, httplib::Response &res) {
        res.set_content(++polls < 2 ? statusJson(120, "Trwa weryfikacja") : statusJson(200, "ok", upo),
                        "application/json");
    };
    EXPECT_EQ(cli({"send", key, "--yes"}), 1);
    EXPECT_TRUE(out.contains("najpierw pytam bramkę")) << out.toStdString();
    EXPECT_TRUE(out.contains("został już przyjęty przez bramkę (numer referencyjny " + ref + ")"))
        << out.toStdString();
    EXPECT_EQ(gateway.count("/api/Storage/InitUploadSigned"), 1);

    // Pending: no receipt, so not 0.
    polls = 0;
    // Without the reset above, the query made by the refused send would count as the first and
    // this one would already get 200.
    EXPECT_EQ(cli({"status", key}), 3) << err.toStdString();
    EXPECT_TRUE(out.contains(". Uwaga ! UPO niedostępne")) << out.toStdString();
    EXPECT_EQ(lastLine(out), "Kod: 120 - Sesja zamknięta poprawnie, dokument jest weryfikowany");
    EXPECT_EQ(cli({"upo", key}), 1);

    // Counts afresh, so the waiting command meets 120 first and 200 on its second query, then
    // stops; that is why polls ends at 2.
    polls = 0;
    ASSERT_EQ(cli({"status", key, "--wait", "30"}), 0) << err.toStdString();
    EXPECT_EQ(polls, 2);
    EXPECT_TRUE(err.contains("Kod: 120")) << err.toStdString();
    EXPECT_TRUE(out.contains("√ UPO dostępne  - Dokument: " + key + " (")) << out.toStdString();
    // What the real gateway puts in SkrotDokumentu is not known: a difference is a warning only.
    EXPECT_TRUE(out.contains("różni się od skrótu SHA-256 wysłanego dokumentu")) << out.toStdString();
    EXPECT_EQ(lastLine(out), "Kod: 200 - Przetwarzanie zakończone poprawnie, UPO dostępne");

    const QString xml = dir.filePath("upo.xml");
    ASSERT_EQ(cli({"upo", key, "--xml", xml}), 0) << err.toStdString();
    QFile f(xml);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The receipt has to come back byte for byte, in the file here and on standard output below,
    // so even an added line break would fail.
    EXPECT_EQ(f.readAll(), QByteArray::fromStdString(upo));
    ASSERT_EQ(cli({"upo", key}), 0);
    EXPECT_EQ(out.toUtf8(), QByteArray::fromStdString(upo));

    // By reference number the attempt is found.
    ASSERT_EQ(cli({"status", ref}), 0) << err.toStdString();
    EXPECT_EQ(gateway.seen().back().target, "/api/Storage/Status/" + ref.toStdString());

    // The journal, one attempt a line.
    ASSERT_EQ(cli({"history", key}), 0) << err.toStdString();
    EXPECT_TRUE(out.contains("\tprodukcyjna\t" + ref + "\t5/5\tprzyjęta, UPO zapisane\t200\t"))
        << out.toStdString();
}

// A test send, then a production send of the same document: the test one
// blocks nothing, and the document's columns tell of production alone.
TEST_F(CliSubmissionTest, ATestSendThenAProductionSend) {
    const int id = store("documents/v3-a.xml");
    const QString key = QString::number(id);
    gateway.reference = "11112222333344445555666677778888";
    ASSERT_EQ(cli({"send", key, "--test"}), 0) << out.toStdString();
    // The status map holds a fixed answer per reference number. The lambda rewrites the receipt so
    // that it names this send instead of the default number.
    gateway.status[gateway.reference] = statusJson(200, "ok", [] {
        std::string u = upoXml();
        const std::string ref = "0a1b2c3d4e5f60718293a4b5c6d7e8f9";
        // If upoXml() did not hold the default number, find would return npos and replace would
        // throw std::out_of_range.
        return u.replace(u.find(ref), ref.size(), "11112222333344445555666677778888");
    }());
    ASSERT_EQ(cli({"status", key, "--test"}), 0) << out.toStdString();
    ASSERT_EQ(cli({"list"}), 0);
    EXPECT_FALSE(out.contains("11112222333344445555666677778888")) << out.toStdString();
    // There is no production send yet, so without --test this takes the receipt of the test send.
    ASSERT_EQ(cli({"upo", key, "--pdf", dir.filePath("test.pdf")}), 0) << err.toStdString();

    gateway.reference = "0a1b2c3d4e5f60718293a4b5c6d7e8f9";
    ASSERT_EQ(cli({"send", key, "--yes"}), 0) << out.toStdString();
    ASSERT_EQ(cli({"list"}), 0);
    EXPECT_TRUE(out.contains("\t0a1b2c3d4e5f60718293a4b5c6d7e8f9\t")) << out.toStdString();
    ASSERT_EQ(cli({"history", key}), 0);
    EXPECT_TRUE(out.contains("\ttestowa\t11112222333344445555666677778888\t5/5\tprzyjęta"))
        << out.toStdString();
    // No status was asked for after the production send, so it stays at sent while the test send
    // above shows as accepted.
    EXPECT_TRUE(out.contains("\tprodukcyjna\t0a1b2c3d4e5f60718293a4b5c6d7e8f9\t5/5\twysłana"))
        << out.toStdString();
}

// Besides 0, the exit codes here are 1 when a request is refused or what it names is not found, 2
// when the arguments are wrong and 3 when a stage of the send fails.
TEST_F(CliSubmissionTest, RefusalsFailuresAndUsage) {
    // A merge's working file has no control totals.
    const QString merged = dir.filePath("scalony.xml");
    QString mergeOut;
    ASSERT_EQ(fake.home().runCli({"merge", "-o", merged, TestHome::fixturesDir() + "documents/v3-a.xml",
                                  TestHome::fixturesDir() + "documents/v3-b.xml"},
                                 &mergeOut),
              0)
        << mergeOut.toStdString();
    EXPECT_EQ(cli({"send", merged, "--test"}), 1);
    EXPECT_TRUE(out.contains("taliron-cli store")) << out.toStdString();
    EXPECT_EQ(gateway.count("/"), 0);

    // A valid file goes by itself; a stage failure prints its message.
    const QString file = dir.filePath("JPK plik źródłowy.xml");
    ASSERT_TRUE(QFile::copy(TestHome::fixturesDir() + "documents/v1-a.xml", file));
    ASSERT_EQ(cli({"send", file, "--test"}), 0) << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.contains("√ Wysłano  - Plik: JPK plik źródłowy.xml")) << out.toStdString();
    EXPECT_TRUE(QFile::exists(file));
    {
        EnvScope fail("FAKE_VANTEL_SIGN", "fail");
        EXPECT_EQ(cli({"send", file, "--yes"}), 3);
        EXPECT_TRUE(out.contains("╳ Błąd przesłania dokumentu:  - Plik: JPK plik źródłowy.xml - Numer "
                                 "Referencyjny: []\n" +
                                 QString(24, ' ') + "Błąd na etapie 2/5 (podpisywanie metadanych)\n"))
            << out.toStdString();
    }

    EXPECT_EQ(cli({"send"}), 2);
    // A certificate without --pass-file is a usage error. With both given, the missing certificate
    // file is what fails, so the next line expects 1.
    EXPECT_EQ(cli({"send", file, "--cert", file}), 2);
    EXPECT_EQ(cli({"send", file, "--cert", dir.filePath("brak.p12"), "--pass-file", file}), 1);
    EXPECT_EQ(cli({"send", "4242", "--yes"}), 1);
    EXPECT_EQ(cli({"send", file, "--test", "--yes"}), 2);
    EXPECT_EQ(cli({"history"}), 2);
    EXPECT_EQ(cli({"history", "4242"}), 1);
    EXPECT_EQ(cli({"status"}), 2);
    EXPECT_EQ(cli({"status", "4242"}), 1);
    // The upo command needs a document key, so a word is a usage error; status reads such text as
    // a reference number and asks the gateway, as the check below shows.
    EXPECT_EQ(cli({"upo", "x"}), 2);
    // An unknown number at the gateway is a refusal.
    EXPECT_EQ(cli({"status", "NIEZNANY", "--test"}), 1);
    EXPECT_TRUE(out.contains("Kod: 300")) << out.toStdString();
}

// Loads the settings from three sources in rising order of precedence: built-in values, the ini
// file, then the environment, which wins although the file is still there.
TEST(GatewaySettings, FileEnvironmentAndDefaults) {
    QTemporaryDir dir;
    const QString home = dir.path() + "/";
    TGatewaySettings d = TGatewaySettings::load(home);
    EXPECT_EQ(d.productionUrl, "https://e-dokumenty.mf.gov.pl");
    EXPECT_EQ(d.testUrl, "https://test-e-dokumenty.mf.gov.pl");
    EXPECT_EQ(d.caFile, QString());
    EXPECT_EQ(d.keyFile(false), home + "rsa.pem");
    EXPECT_EQ(d.keyFile(true), home + "rsa_test.pem");

    QDir().mkpath(home + "ini");
    {
        QSettings ini(home + "ini/taliron.ini", QSettings::IniFormat);
        // The closing slash is dropped on loading. Relative file names are taken from the program
        // folder, so ca.pem becomes home + "ca.pem", while /klucze/mf.pem stays as it is.
        ini.setValue("Bramka/Produkcja", "https://bramka.example:8443/");
        ini.setValue("Bramka/Test", "https://test.example");
        ini.setValue("Bramka/CA", "ca.pem");
        ini.setValue("Bramka/KluczProdukcja", "/klucze/mf.pem");
        ini.setValue("Bramka/KluczTest", "klucze/test.pem");
    }
    TGatewaySettings s = TGatewaySettings::load(home);
    EXPECT_EQ(s.productionUrl, "https://bramka.example:8443");
    EXPECT_EQ(s.testUrl, "https://test.example");
    EXPECT_EQ(s.caFile, home + "ca.pem");
    EXPECT_EQ(s.keyFile(false), "/klucze/mf.pem");
    EXPECT_EQ(s.keyFile(true), home + "klucze/test.pem");

    EnvScope a("TALIRON_GATEWAY_URL", "https://127.0.0.1:1");
    EnvScope b("TALIRON_GATEWAY_TEST_URL", "https://127.0.0.1:2");
    EnvScope c("TALIRON_GATEWAY_CA", "/inny/ca.pem");
    s = TGatewaySettings::load(home);
    EXPECT_EQ(s.productionUrl, "https://127.0.0.1:1");
    EXPECT_EQ(s.testUrl, "https://127.0.0.1:2");
    EXPECT_EQ(s.caFile, "/inny/ca.pem");
}
