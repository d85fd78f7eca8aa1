#include "SubmissionTestSupport.h"

#include "shell/PathInit.h"
#include "store/dmJPK.h"
#include "submission/DllLib.h"
#include "submission/GetUPO.h"
#include "submission/SubmissionStore.h"
#include "submission/UpoCheck.h"
#include "submission/UpoDocument.h"

#include <QSqlQuery>

#include <httplib.h>

using namespace subtest;

namespace {

class UpoTest : public ::testing::Test {
protected:
    void SetUp() override { paths = std::make_unique<TPathInit>(fake.path()); }

    FakeHome fake;
    std::unique_ptr<TPathInit> paths;
    TestGateway gateway;
};

} // namespace

TEST_F(UpoTest, AnswerTable) {
    const std::string upo = upoXml();
    const std::string ok = statusJson(200, "Przetwarzanie zakończone", upo);
    const struct {
        const char *name;
        std::string answer; // empty: the server sends an empty body
        QString ref;
        QString code;
        QString text; // "*" = the whole answer
    } rows[] = {
        {"200 with UPO", ok, "R1", "200", "*"},
        {"301 with description",
         R"({"Code":301,"Description":"Dokument w trakcie, sprawdź później","Details":""})", "R2", "301",
         "Dokument w trakcie, sprawdź później"},
        {"no Code", R"({"Description":"Brak kodu","Details":""})", "R3", "", "Brak kodu"},
        // The parser reads a member wherever it stands.
        {"Code last", R"({"Description":"Sesja otwarta","Code":120})", "R4", "120", "Sesja otwarta"},
        {"Code as text", R"({"Code":"401","Description":"Niezgodny ze schematem"})", "R5", "401",
         "Niezgodny ze schematem"},
        {"HTML page", "<!DOCTYPE html><html><body>Przerwa techniczna</body></html>", "R6", "",
         "Serwer MF niedostępny"},
        {"empty answer", "", "R7", "", "Błąd przy wysyłaniu żądania UPO "},
        {"unknown reference", statusJson(300, "Nieprawidłowy numer referencyjny"), "R8", "300",
         "Nieprawidłowy numer referencyjny"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        gateway.onStatus = [&](const httplib::Request &, httplib::Response &res) {
            res.set_content(r.answer, "application/json");
        };
        TGetUPO get(gateway.settings(fake.path()));
        const QString text = get.GetUpo(r.ref, true);
        EXPECT_EQ(get.getResultUPOCode(), r.code);
        EXPECT_EQ(text, QString(r.text) == "*" ? QString::fromStdString(r.answer) : r.text);
        EXPECT_EQ(get.Upo(), r.code == "200" ? QByteArray::fromStdString(upo) : QByteArray());
        EXPECT_EQ(get.link, gateway.baseUrl() + "/api/Storage/Status/" + r.ref);
    }

    // No reference number: no request at all.
    gateway.reset();
    TGetUPO get(gateway.settings(fake.path()));
    EXPECT_EQ(get.GetUpo(QString(), false), "Brak numeru referencyjnego - nie wysłano dokumentu");
    EXPECT_EQ(get.getResultUPOCode(), QString());
    EXPECT_EQ(gateway.count("/"), 0);

    // The number is one path segment, whatever it holds.
    gateway.status["a/b?c"] = statusJson(301, "x");
    EXPECT_EQ(get.GetUpo("a/b?c", false), "x");
    EXPECT_EQ(gateway.seen().back().target, "/api/Storage/Status/a%2Fb%3Fc");

    // A library error is not caught here.
    fake.remove(TdllLib::VantelSignFileName());
    EXPECT_THROW(get.GetUpo("R1", true), EDllLibError);
}

TEST(UpoDocument, FieldsByLocalNameSafely) {
    // The confirmation inside an enveloping signature, with real Polish letters.
    const QByteArray signedUpo =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><ds:SignedInfo/>"
        "<ds:Object Id=\"o-id-1\"><Potwierdzenie><NazwaPodmiotuPrzyjmujacego>Ministerstwo Finansów (test)"
        "</NazwaPodmiotuPrzyjmujacego><NumerReferencyjny>abc</NumerReferencyjny><NIP1>5261040828</NIP1>"
        "<NIP2>1234563218</NIP2><PESEL2>44051401458</PESEL2><StempelCzasu>xx</StempelCzasu>"
        "</Potwierdzenie></ds:Object></ds:Signature>";
    TUpoDocument upo;
    ASSERT_TRUE(upo.load(signedUpo));
    EXPECT_EQ(upo.NazwaPodmiotuPrzyjmujacego(), "Ministerstwo Finansów (test)");
    EXPECT_EQ(upo.field("NumerReferencyjny"), "abc");
    EXPECT_EQ(upo.Identyfikator2(), "1234563218");
    EXPECT_EQ(upo.field("KodUrzedu"), QString());
    EXPECT_EQ(upo.field("x'] | //*[1"), QString());

    TUpoDocument plain;
    ASSERT_TRUE(plain.loadAnswer(QString::fromStdString(statusJson(200, "ok", upoXml()))));
    EXPECT_EQ(plain.NazwaPodmiotuPrzyjmujacego(), "Ministerstwo Finansów");
    EXPECT_EQ(plain.StempelCzasu(), "2018-07-02T08:01:21.000+02:00");
    EXPECT_EQ(plain.Identyfikator2(), "44051401458");

    // No DTD, no outside entity.
    QTemporaryDir dir;
    QFile secret(dir.filePath("secret.txt"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("TAJNE");
    secret.close();
    const QByteArray hostile = "<?xml version=\"1.0\"?><!DOCTYPE P [<!ENTITY x SYSTEM \"file://" +
                               QFile::encodeName(secret.fileName()) +
                               "\">]><Potwierdzenie><NIP1>&x;</NIP1></Potwierdzenie>";
    TUpoDocument bad;
    bad.load(hostile);
    EXPECT_FALSE(bad.field("NIP1").contains("TAJNE"));
}

TEST(UpoStore, CheckStoresCodeAndUpoByteForByte) {
    FakeHome fake(TestHome::Db::Upgraded);
    TPathInit paths(fake.path());
    TestGateway gateway;
    TdmJPK dm;
    ASSERT_TRUE(dm.isDBOK());
    QSqlDatabase conn = dm.Connection();
    QSqlQuery q(conn);
    ASSERT_TRUE(q.exec("INSERT INTO JPKDOKUMENTY (ID, REF_WYSYLKI, CZY_TESTOWA) VALUES (-1, 'R1', 1)"));
    QSqlQuery maxId(conn);
    ASSERT_TRUE(maxId.exec("SELECT MAX(ID) FROM JPKDOKUMENTY") && maxId.next());
    const int doc = maxId.value(0).toInt();

    const std::string upo = upoXml();
    const auto statusOf = [&] {
        QSqlQuery s(conn);
        s.prepare("SELECT STATUS_UPO FROM JPKDOKUMENTY WHERE ID = ?");
        s.addBindValue(doc);
        EXPECT_TRUE(s.exec() && s.next());
        return s.value(0);
    };
    const TGatewaySettings settings = gateway.settings(fake.path());
    const struct {
        const char *name;
        std::string answer;
        QVariant stored;
        QList<TLogLine::Style> styles;
    } rows[] = {
        {"pending",
         statusJson(120, "Sesja zamknięta, trwa weryfikacja"),
         "120",
         {TLogLine::BoldWarning, TLogLine::Plain}},
        {"refused", statusJson(401, "Niezgodny ze schematem"), "401", {TLogLine::BoldError, TLogLine::Plain}},
        {"no code", R"({"Description":"?"})", QVariant(), {TLogLine::BoldError, TLogLine::Plain}},
        {"code as hostile text",
         R"({"Code":"1' OR '1'='1","Description":"?"})",
         "1' OR '1'='1",
         {TLogLine::BoldError, TLogLine::Plain}},
        {"UPO", statusJson(200, "ok", upo), "200", {TLogLine::BoldOK}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        gateway.status["R1"] = r.answer;
        TUpoCheck check(conn, settings);
        check.CheckUpo(doc, "R1", true);
        EXPECT_EQ(statusOf().isNull(), r.stored.isNull());
        EXPECT_EQ(statusOf().toString(), r.stored.toString());
        QList<TLogLine::Style> styles;
        for (const TLogLine &l : check.Lines())
            styles << l.style;
        EXPECT_EQ(styles, r.styles);
    }
    TSubmissionStore store(conn);
    EXPECT_EQ(store.LoadUpo(doc), QByteArray::fromStdString(upo));

    // A later answer for the same number leaves the kept UPO as it was.
    gateway.status["R1"] = statusJson(200, "ok", "<Potwierdzenie>inne</Potwierdzenie>");
    TUpoCheck(conn, settings).CheckUpo(doc, "R1", true);
    EXPECT_EQ(store.LoadUpo(doc), QByteArray::fromStdString(upo));

    // No reference number: NULL and an error line.
    TUpoCheck none(conn, settings);
    EXPECT_EQ(none.CheckUpo(doc, QString(), true), TGetUPO::MsgNoReference());
    EXPECT_TRUE(statusOf().isNull());
}

TEST(UpoCheckLines, HeadlineTable) {
    const QString tail = " - Dokument: 7 - Numer Referencyjny: [R1]";
    const QString b14(14, ' '), b24(24, ' ');
    const struct {
        QString code;
        QList<TLogLine> lines;
    } rows[] = {
        {"200", {{TLogLine::BoldOK, b14 + "√ UPO dostępne " + tail}}},
        {"120",
         {{TLogLine::BoldWarning, b14 + ". Uwaga ! UPO niedostępne " + tail}, {TLogLine::Plain, b24 + "T"}}},
        {"303",
         {{TLogLine::BoldWarning, b14 + ". Uwaga ! UPO niedostępne " + tail}, {TLogLine::Plain, b24 + "T"}}},
        {"304", {{TLogLine::BoldError, b14 + "╳ UPO niedostępne " + tail}, {TLogLine::Plain, b24 + "T"}}},
        {"401", {{TLogLine::BoldError, b14 + "╳ UPO niedostępne " + tail}, {TLogLine::Plain, b24 + "T"}}},
        {"", {{TLogLine::BoldError, b14 + "╳ UPO niedostępne " + tail}, {TLogLine::Plain, b24 + "T"}}},
        {"abc", {{TLogLine::BoldError, b14 + "╳ UPO niedostępne " + tail}, {TLogLine::Plain, b24 + "T"}}},
    };
    for (const auto &r : rows)
        EXPECT_EQ(TUpoCheck::LogLines(r.code, "T", "7", "R1"), r.lines) << r.code.toStdString();
    for (const char *final : {"200", "300", "110", "401", "499"})
        EXPECT_TRUE(TUpoCheck::IsFinal(final)) << final;
    for (const char *pending : {"100", "101", "102", "120", "301", "304", "", "x"})
        EXPECT_FALSE(TUpoCheck::IsFinal(pending)) << pending;
}
