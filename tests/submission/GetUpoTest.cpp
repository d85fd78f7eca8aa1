/*
 * Follows a UPO from the answer of Status to the stored receipt, against a TestGateway that
 * replies as each case tells it. TGetUPO is tested for how it splits an answer into code, text and
 * UPO bytes, then TUpoDocument for reading fields out of the XML. The UpoStore tests open an
 * attempt in the journal and give it a reference before TUpoCheck asks about it, then read the
 * outcome back from both the journal and the document. The last test calls static functions of
 * TUpoCheck and needs no gateway.
 */
#include "SubmissionTestSupport.h"

#include "shell/PathInit.h"
#include "store/dmJPK.h"
#include "submission/DllLib.h"
#include "submission/GetUPO.h"
#include "submission/SendJournal.h"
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
            // Every row goes out as application/json, the HTML page too, so its message has to
            // come from looking at the body and not at the content type.
            res.set_content(r.answer, "application/json");
        };
        // A new object for each row: the empty code expected for R3 then does not depend on GetUpo
        // clearing the 301 of R2.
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
    // Eight rows have asked by now, so the count is 0 only thanks to the reset above; it shows
    // that an empty number ends GetUpo before anything is sent.
    EXPECT_EQ(gateway.count("/"), 0);

    // The number is one path segment, whatever it holds.
    gateway.status["a/b?c"] = statusJson(301, "x");
    // The gateway finds the answer under the decoded number, while the target checked next is the
    // raw request: / has become %2F and ? has become %3F. Unescaped, a/b?c would be two segments
    // with c as a query.
    EXPECT_EQ(get.GetUpo("a/b?c", false), "x");
    EXPECT_EQ(gateway.seen().back().target, "/api/Storage/Status/a%2Fb%3Fc");

    // A library error is not caught here.
    fake.remove(TdllLib::VantelSignFileName());
    // The reference is not empty, so GetUpo gets past that check and the missing library file is
    // what makes it throw.
    EXPECT_THROW(get.GetUpo("R1", true), EDllLibError);
}

// One reader serves both shapes of a UPO: Potwierdzenie wrapped in ds:Object of a ds:Signature, as
// here, and the UPO inside a JSON answer, as further down. Fields are asked for by element name,
// without a path.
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
    // The document holds both NIP2 and PESEL2, and NIP2 wins: 1234563218, not 44051401458.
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
    // The result of load is left open: refusing the document and loading it with the entity
    // unresolved are both fine, as long as the file's text does not reach the field.
    bad.load(hostile);
    EXPECT_FALSE(bad.field("NIP1").contains("TAJNE"));
}

// Each answer of Status as the journal and the document's columns keep it:
// a UPO becomes the receipt only when it holds.
TEST(UpoStore, CheckRecordsTheAnswerAndKeepsOnlyAReceiptThatHolds) {
    FakeHome fake(TestHome::Db::Upgraded);
    TPathInit paths(fake.path());
    TestGateway gateway;
    TdmJPK dm;
    ASSERT_TRUE(dm.isDBOK());
    QSqlDatabase conn = dm.Connection();
    // The number that upoXml() carries. One row below finds it in the XML and overwrites it to get
    // another session's UPO; the last row's UPO is kept with the number unchanged.
    const std::string ref = "0a1b2c3d4e5f60718293a4b5c6d7e8f9";
    QSqlQuery q(conn);
    // The row goes in with ID -1 and its key is then read back, so the test does not assume which
    // ID the database settles on.
    ASSERT_TRUE(q.exec("INSERT INTO JPKDOKUMENTY (ID, CZY_TESTOWA) VALUES (-1, 0)"));
    QSqlQuery maxId(conn);
    ASSERT_TRUE(maxId.exec("SELECT MAX(ID) FROM JPKDOKUMENTY") && maxId.next());
    const int doc = maxId.value(0).toInt();
    TSendJournal journal(conn);
    const int attempt =
        journal.open(doc, false, gateway.baseUrl(), "ZZEMD0SHu8b3AeRIOU30OcT9+nrxFTWHaXNdqnif9FQ=");
    journal.setReference(attempt, QString::fromStdString(ref), 900);
    journal.setStage(attempt, 5);

    const std::string upo = upoXml();
    // Reads the column with a query of its own, past TUpoCheck and the store. EXPECT and not
    // ASSERT, because ASSERT returns without a value and cannot stand in a lambda that returns
    // one.
    const auto statusOf = [&] {
        QSqlQuery s(conn);
        s.prepare("SELECT STATUS_UPO FROM JPKDOKUMENTY WHERE ID = ?");
        s.addBindValue(doc);
        EXPECT_TRUE(s.exec() && s.next());
        return s.value(0);
    };
    // The code is 200 each time, so in the rows that use this only the UPO itself decides whether
    // 120 stays or a receipt is kept.
    const auto withUpo = [](const std::string &upo) { return statusJson(200, "ok", upo); };
    const QString b24(24, ' ');
    const TGatewaySettings settings = gateway.settings(fake.path());
    // The rows share one attempt and run in this order. The first stores 120 and the next seven
    // must leave it alone, as their code is unusable or their UPO does not hold; then 401 makes
    // the attempt Refused and 200 with a good UPO makes it Filed. Moving a row changes what the
    // others should expect.
    const struct {
        const char *name;
        std::string answer;
        QVariant stored; // STATUS_UPO afterwards
        TSendJournal::State state;
        QString line; // the second line of the log
    } rows[] = {
        {"pending", statusJson(120, "Sesja zamknięta, trwa weryfikacja"), "120", TSendJournal::State::Sent,
         b24 + "Sesja zamknięta, trwa weryfikacja"},
        {"no code: the last one stands", R"({"Description":"?"})", "120", TSendJournal::State::Sent,
         b24 + "?"},
        {"code as hostile text", R"({"Code":"1' OR '1'='1","Description":"?"})", "120",
         TSendJournal::State::Sent, b24 + "?"},
        {"code that is not whole", R"({"Code":200.0000001,"Description":"ok"})", "120",
         TSendJournal::State::Sent, b24 + "ok"},
        {"UPO with a DOCTYPE",
         withUpo(
             "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e \"NIP\">]><Potwierdzenie><NumerReferencyjny>" +
             ref + "</NumerReferencyjny></Potwierdzenie>"),
         "120", TSendJournal::State::Sent, b24 + "UPO niepoprawne: UPO zawiera deklarację DOCTYPE lub encje"},
        {"text that is not XML", withUpo("UPO dostępne"), "120", TSendJournal::State::Sent,
         b24 + "UPO niepoprawne: UPO nie jest poprawnym dokumentem XML"},
        {"no Potwierdzenie", withUpo("<Inne><NumerReferencyjny>" + ref + "</NumerReferencyjny></Inne>"),
         "120", TSendJournal::State::Sent, b24 + "UPO niepoprawne: UPO nie zawiera elementu Potwierdzenie"},
        {"another session's UPO",
         withUpo(upoXml().replace(upoXml().find(ref), ref.size(), std::string(32, 'b'))), "120",
         TSendJournal::State::Sent,
         b24 + "UPO niepoprawne: UPO dotyczy innej wysyłki (numer referencyjny \"" + QString(32, 'b') +
             "\")"},
        {"refused", statusJson(401, "Niezgodny ze schematem"), "401", TSendJournal::State::Refused,
         b24 + "Niezgodny ze schematem"},
        {"UPO", withUpo(upo), "200", TSendJournal::State::Filed, QString()},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        gateway.status[ref] = r.answer;
        TUpoCheck check(conn, settings);
        check.CheckAttempt(attempt);
        EXPECT_EQ(statusOf().toString(), r.stored.toString());
        EXPECT_EQ(int(journal.load(attempt).state), int(r.state));
        EXPECT_EQ(check.Receipt(), r.state == TSendJournal::State::Filed);
        ASSERT_GE(check.Lines().size(), 1);
        // value(1) gives a default line when there is no second one, which is why the UPO row,
        // with its headline only, can expect QString().
        EXPECT_EQ(check.Lines().value(1).text, r.line);
    }
    TSubmissionStore store(conn);
    EXPECT_EQ(store.LoadUpo(doc), QByteArray::fromStdString(upo));
    EXPECT_EQ(journal.load(attempt).upo, QByteArray::fromStdString(upo));
    EXPECT_EQ(journal.load(attempt).upoWarning, QString());

    // A later answer for the same number leaves the kept receipt as it was.
    gateway.status[ref] = statusJson(200, "ok", upoXml(QStringLiteral("1111111111")));
    TUpoCheck(conn, settings).CheckAttempt(attempt);
    EXPECT_EQ(store.LoadUpo(doc), QByteArray::fromStdString(upo));
}

// A duplicate at Status (407): the original's number, from the description,
// becomes the document's filing and its receipt is fetched.
TEST(UpoStore, ADuplicateRecordsTheOriginalAndFetchesItsReceipt) {
    FakeHome fake(TestHome::Db::Upgraded);
    TPathInit paths(fake.path());
    TestGateway gateway;
    TdmJPK dm;
    QSqlDatabase conn = dm.Connection();
    QSqlQuery q(conn);
    ASSERT_TRUE(q.exec("INSERT INTO JPKDOKUMENTY (ID, CZY_TESTOWA) VALUES (-1, 0)"));
    ASSERT_TRUE(q.exec("SELECT MAX(ID) FROM JPKDOKUMENTY") && q.next());
    const int doc = q.value(0).toInt();
    const std::string dup = "0a1b2c3d4e5f60718293a4b5c6d7e8f9", original = "ffffeeeeddddccccbbbbaaaa99998888";
    TSendJournal journal(conn);
    const int attempt = journal.open(doc, false, gateway.baseUrl(), QString());
    journal.setReference(attempt, QString::fromStdString(dup), 900);
    journal.setStage(attempt, 5);
    gateway.status[dup] =
        statusJson(407, "Przesłałeś duplikat dokumentu. Numer referencyjny oryginału to " + original);
    std::string upo = upoXml();
    // The UPO has to name the original: with the duplicate's number left in, it would belong to
    // another submission than the one asked about.
    upo.replace(upo.find(dup), dup.size(), original);
    gateway.status[original] = statusJson(200, "ok", upo);

    TUpoCheck check(conn, gateway.settings(fake.path()));
    // One call asks twice: Status of the duplicate gives 407 and, in its description, the
    // original's number; Status of that number gives the UPO.
    check.CheckAttempt(attempt);
    EXPECT_TRUE(check.Receipt());
    EXPECT_TRUE(check.Lines().first().text.contains("oryginał: [" + QString::fromStdString(original) + "]"));
    EXPECT_EQ(int(journal.load(attempt).state), int(TSendJournal::State::Duplicate));
    EXPECT_EQ(journal.load(attempt).original, QString::fromStdString(original));
    // Attempt() now names the attempt under which the original is filed, while the one opened by
    // the test stays Duplicate and points to it through original.
    const TSendJournal::TAttempt filed = journal.load(check.Attempt());
    EXPECT_EQ(filed.reference, QString::fromStdString(original));
    EXPECT_EQ(int(filed.state), int(TSendJournal::State::Filed));
    const TSubmissionStore::Document d = TSubmissionStore(conn).Load(doc);
    EXPECT_EQ(d.reference, QString::fromStdString(original));
    EXPECT_EQ(d.statusUpo, "200");
    EXPECT_EQ(TSubmissionStore(conn).LoadUpo(doc), QByteArray::fromStdString(upo));
}

// The code picks the headline: 200 is OK and stands alone, 120 and 303 warn, while 304, 401, an
// empty code and text that is no number are errors. Each row but 200 adds the gateway's text as a
// second, plain line.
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
    // Final is not the same as an error headline: 304 and an empty code get BoldError above, yet
    // IsFinal is false for both.
    for (const char *final : {"200", "300", "110", "401", "499"})
        EXPECT_TRUE(TUpoCheck::IsFinal(final)) << final;
    for (const char *pending : {"100", "101", "102", "120", "301", "304", "", "x"})
        EXPECT_FALSE(TUpoCheck::IsFinal(pending)) << pending;
}
