/*
 * Puts program folders into different states, runs the database upgrade on them, and checks which
 * scripts ran, in what order, and what schema and rows came out. In most tests a TestHome supplies
 * the folder, a short-lived TestDb ages or damages its database, upgrade() runs the upgrade inside
 * the test process, and a new TestDb reads the result. The damaging connection sits in a block of
 * its own so that it is closed before the upgrade starts. Starts that overlap or are killed need
 * real processes, so those tests launch taliron-cli and compare schema signatures with a reference
 * folder.
 */
#include "StoreTestUtil.h"

#include "shell/Consts.h"
#include "shell/PathInit.h"
#include "store/UpgradeJPK.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlRecord>
#include <QThread>

namespace {
// This is the expected run log of a full upgrade, compared as a list, so both order and repeats
// count: sumy.sql and view.sql each stand in it twice. A step that adds, drops or moves a script
// has to change this list too.
const QStringList kAllScripts = {"slo_woj.sql", "slo_woj_insert.sql", "us.sql", "us_insert.sql",
                                 "us_old_drop.sql", "view.sql", "html.sql", "jpk.sql", "sumy.sql", "vat7.sql",
                                 // JPK_V7: its tables, then the views over the wider e-mail columns.
                                 "v7.sql", "sumy.sql", "view.sql",
                                 // Corrections linked: the view that names each document's form.
                                 "dokumenty.sql"};

// The outcome is held by value, so a test can look at it after the upgrader and its connection are
// gone. The failures serve mainly as the message printed when a check does not hold.
struct Upgraded {
    bool ok;
    QStringList scripts;
    QStringList failures;
};

// Locals are destroyed in reverse order, so the upgrader goes before the connection it works on,
// and the path setup goes last. The result is built before any of them is destroyed. The
// connection has its own name, which keeps it apart from a TestDb under the default name.
Upgraded upgrade(const TestHome &home) {
    TPathInit paths(home.path());
    TestDb conn(home, QStringLiteral("upgrade"));
    TUpgradeJPK up(conn.db(), true);
    return {up.IsUpgradeOk(), up.scriptsRun(), up.failures()};
}

// Column name -> type text, as the system tables describe a table or view.
QMap<QString, QString> columnsOf(TestDb &db, const QString &relation) {
    // The relation name must be given in upper case, as Firebird stores unquoted names that way.
    // An unknown relation gives an empty map and no failure, so an empty result means that the
    // table or view does not exist.
    QSqlQuery q(db.db());
    // Names in the system tables are padded with spaces, so TRIM is needed for the map keys to
    // match plain names such as EMAIL.
    q.prepare(QStringLiteral(
        "SELECT TRIM(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE, f.RDB$CHARACTER_LENGTH, f.RDB$FIELD_PRECISION, "
        "f.RDB$FIELD_SCALE, f.RDB$FIELD_SUB_TYPE FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON "
        "f.RDB$FIELD_NAME = "
        "rf.RDB$FIELD_SOURCE WHERE rf.RDB$RELATION_NAME = :r"));
    q.bindValue(":r", relation);
    EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    QMap<QString, QString> cols;
    while (q.next()) {
        const int type = q.value(1).toInt();
        QString text;
        switch (type) {
        case 7:
            // Firebird keeps a NUMERIC as a scaled integer with a negative scale, so the scale
            // decides between the two texts. With precision 18 and scale -2 the result is
            // NUMERIC(18,2); with scale 0 it is the plain integer type. The same rule serves the
            // three integer widths.
            text = q.value(4).toInt()
                       ? QStringLiteral("NUMERIC(%1,%2)").arg(q.value(3).toInt()).arg(-q.value(4).toInt())
                       : QStringLiteral("SMALLINT");
            break;
        case 8:
            text = q.value(4).toInt()
                       ? QStringLiteral("NUMERIC(%1,%2)").arg(q.value(3).toInt()).arg(-q.value(4).toInt())
                       : QStringLiteral("INTEGER");
            break;
        case 16:
            text = q.value(4).toInt()
                       ? QStringLiteral("NUMERIC(%1,%2)").arg(q.value(3).toInt()).arg(-q.value(4).toInt())
                       : QStringLiteral("BIGINT");
            break;
        case 12:
            text = QStringLiteral("DATE");
            break;
        case 35:
            text = QStringLiteral("TIMESTAMP");
            break;
        case 14:
            // The length is taken from the count of characters, not bytes, so a multi-byte
            // character set does not change the expected text.
            text = QStringLiteral("CHAR(%1)").arg(q.value(2).toInt());
            break;
        case 37:
            text = QStringLiteral("VARCHAR(%1)").arg(q.value(2).toInt());
            break;
        default:
            // A type without a case of its own keeps its number, so the tests can still compare
            // it: the UPO columns are expected as "type 261".
            text = QStringLiteral("type %1").arg(type);
        }
        cols.insert(q.value(0).toString(), text);
    }
    return cols;
}

// The result is a sorted map, so the order of the pairs does not matter when it is compared with
// columnsOf(). A name given twice would keep only its last type.
QMap<QString, QString> spec(std::initializer_list<std::pair<const char *, const char *>> list) {
    QMap<QString, QString> m;
    for (auto &[k, v] : list)
        m.insert(QString::fromLatin1(k), QString::fromLatin1(v));
    return m;
}
} // namespace

// Three upgrades run on one folder: the first has everything to do, the second must find nothing
// to do, and the third must succeed with the script files deleted.
TEST(Upgrade, FreshDatabaseRunsEveryScriptOnceAndUpToDateRunsNone) {
    TestHome home(TestHome::Db::Base);
    Upgraded first = upgrade(home);
    EXPECT_TRUE(first.ok);
    EXPECT_EQ(first.scripts, kAllScripts);
    EXPECT_TRUE(first.failures.isEmpty()) << first.failures.join("\n").toStdString();

    Upgraded second = upgrade(home);
    EXPECT_TRUE(second.ok);
    EXPECT_TRUE(second.scripts.isEmpty()) << second.scripts.join(",").toStdString();

    // With every object present the scripts are never needed.
    for (const QString &s : kAllScripts)
        QFile::remove(home.file("sql/" + s));
    // The files are gone by now, so a step that wrongly thought itself needed would miss its
    // script and make the upgrade fail.
    EXPECT_TRUE(upgrade(home).ok);
}

TEST(Upgrade, MissingProvincesRunTheirTwoScriptsAndTheViewOverThem) {
    TestHome home(TestHome::Db::Upgraded);
    {
        TestDb db(home);
        // The view has to go first, because Firebird refuses to drop a table that a view still
        // depends on.
        db.exec("DROP VIEW JPK_V_FIRMY");
        db.exec("DROP TABLE SLO_WOJ");
    }
    Upgraded up = upgrade(home);
    EXPECT_TRUE(up.ok);
    // The province table cannot go without the company view over it, which
    // comes back too.
    EXPECT_EQ(up.scripts, (QStringList{"slo_woj.sql", "slo_woj_insert.sql", "view.sql", "dokumenty.sql"}));
    TestDb db(home);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM SLO_WOJ").toInt(), 16);
    // No company was inserted, so the zero only shows that the view exists again and can be
    // queried.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM JPK_V_FIRMY").toInt(), 0);
}

TEST(Upgrade, MissingScriptOfANeededStepFailsTheUpgrade) {
    TestHome home(TestHome::Db::Base);
    // jpk.sql stands in the middle of the full run, so there are steps before it that can succeed
    // and steps after it that must not start.
    QFile::remove(home.file("sql/jpk.sql"));
    Upgraded up = upgrade(home);
    EXPECT_FALSE(up.ok);
    // sumy.sql comes twice in a full run, both times after jpk.sql, so its absence covers both
    // places.
    EXPECT_FALSE(up.scripts.contains("sumy.sql")); // later steps do not run

    QString out, err;
    // The folder still lacks the script, so the command meets the same failure. It must report it
    // twice over: with exit code 3 for callers and with the message on the error stream.
    EXPECT_EQ(home.runCli({"db-check"}, &out, &err), 3);
    EXPECT_TRUE(err.contains(Consts::MsgUpgradeFailed)) << err.toStdString();
}

TEST(Upgrade, StyleRowIsOneBlockWithoutTabsOrBreaks) {
    TestHome home(TestHome::Db::Upgraded);
    TestDb db(home);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM JPK_STYLE_HTML").toInt(), 1);
    // The row is read by its fixed ID 1, which together with the count of one pins down both how
    // many style rows there are and which one it is.
    const QString html = db.scalar("SELECT HTML FROM JPK_STYLE_HTML WHERE ID = 1").toString();
    EXPECT_TRUE(html.startsWith("<style")) << html.left(40).toStdString();
    EXPECT_TRUE(html.endsWith("</style>\r\n"));
    // The closing line break is part of the stored text and was checked just above. It is cut off
    // here, since otherwise the checks for \n and \r would fail on it.
    const QString body = html.chopped(2);
    EXPECT_FALSE(body.contains('\t'));
    EXPECT_FALSE(body.contains('\n'));
    EXPECT_FALSE(body.contains('\r'));
}

TEST(Upgrade, SendingTimeBefore2017CountsAsNotSent) {
    TestHome home(TestHome::Db::Upgraded);
    {
        TestDb db(home);
        // Rows are inserted with ID -1 and then found through MAX(ID), so these tests count on the
        // database to put a real ID in place of -1.
        db.exec("INSERT INTO JPKFIRMY (ID, NIP) VALUES (-1, '1111111111')");
        // The two documents lie one second apart, on either side of the limit: 2016-12-31 23:59:59
        // must read as not sent, while 2017-01-01 00:00:00 must keep its date.
        db.exec("INSERT INTO JPKDOKUMENTY (ID, ID_FIRMA, DATA_WYSYLKI) SELECT -1, MAX(ID), '2016-12-31 "
                "23:59:59' FROM JPKFIRMY");
        db.exec("INSERT INTO JPKDOKUMENTY (ID, ID_FIRMA, DATA_WYSYLKI) SELECT -1, MAX(ID), '2017-01-01 "
                "00:00:00' FROM JPKFIRMY");
    }
    ASSERT_TRUE(upgrade(home).ok);
    TestDb db(home);
    // Both checks go through the view, which is where the limit shows: one document has no sending
    // time there, and the other has the year 2017.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM JPK_V_DOKUMENTY WHERE D_DATA_WYSYLKI IS NULL").toInt(), 1);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM JPK_V_DOKUMENTY WHERE D_ROK_DATA_WYS = 2017").toInt(), 1);
}

TEST(Upgrade, OldDatabaseGetsItsColumnsAndKeyMended) {
    TestHome home(TestHome::Db::Upgraded);
    {
        TestDb db(home);
        // These statements take the current schema back to an older state: a foreign key is
        // missing, two surplus columns are present, two needed columns are gone and one dictionary
        // row is deleted. Each has its own check below.
        db.exec("ALTER TABLE JPKDOKUMENTY DROP CONSTRAINT FK_JPKFIRMY");
        db.exec("ALTER TABLE JPKDOKUMENTY ADD MIESIAC SMALLINT");
        db.exec("ALTER TABLE JPKFIRMY ADD DEL SMALLINT");
        // The views must go before the columns, as Firebird will not drop a column that a view
        // uses. JPK_V_FIRMY and JPK_V_DOKUMENTY both show the company's EMAIL, and JPK_V_NAGLOWKI
        // shows NAZWASYSTEMU.
        db.exec("DROP VIEW JPK_V_FIRMY");
        db.exec("DROP VIEW JPK_V_DOKUMENTY");
        db.exec("DROP VIEW JPK_V_NAGLOWKI");
        db.exec("ALTER TABLE JPKFIRMY DROP EMAIL");
        db.exec("ALTER TABLE JPK_NAGLOWKI DROP NAZWASYSTEMU");
        db.exec("DELETE FROM SLO_US WHERE ID = 500");
    }
    Upgraded up = upgrade(home);
    EXPECT_TRUE(up.ok) << up.failures.join("\n").toStdString();
    // view.sql runs twice here. No script for the dictionary row appears in the list, although the
    // row is back afterwards, so not every repair is made by a script that scriptsRun() reports.
    EXPECT_EQ(up.scripts, (QStringList{"sumy.sql", "view.sql", "view.sql", "dokumenty.sql"}));
    TestDb db(home);
    auto firmy = columnsOf(db, "JPKFIRMY");
    EXPECT_EQ(firmy.value("EMAIL"), "VARCHAR(255)");
    EXPECT_FALSE(firmy.contains("DEL"));
    EXPECT_FALSE(columnsOf(db, "JPKDOKUMENTY").contains("MIESIAC"));
    EXPECT_EQ(columnsOf(db, "JPK_NAGLOWKI").value("NAZWASYSTEMU"), "VARCHAR(250)");
    // Firebird backs a named foreign key with an index of the same name, so finding that one index
    // shows that the key has been restored.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'FK_JPKFIRMY'").toInt(), 1);
    EXPECT_EQ(db.scalar("SELECT NUMER_EDEK FROM SLO_US WHERE ID = 500").toString(), "5000");
    // columnsOf() returns an empty map for a missing relation, so a filled one proves that the
    // dropped view was created again.
    EXPECT_FALSE(columnsOf(db, "JPK_V_FIRMY").isEmpty());
}

// A database whose document view predates the documents' own names gets
// the new view; documents stored before keep their rows and show the name
// their header keeps.
TEST(Upgrade, TheDocumentViewComesForwardWithTheDocumentsOwnNames) {
    TestHome home(TestHome::Db::Upgraded);
    {
        TestDb db(home);
        // The company and the header below are given different names on purpose, so the result
        // shows which of the two the view took.
        db.exec("INSERT INTO JPKFIRMY (ID, NIP, NAZWA_SKR) VALUES (-1, '1111111111', 'Nowa nazwa')");
        db.exec("INSERT INTO JPKDOKUMENTY (ID, ID_FIRMA) SELECT -1, MAX(ID) FROM JPKFIRMY");
        // MAX(ID) means the document inserted just before. The second document must therefore come
        // after this header, or the header would be attached to that one instead.
        db.exec("INSERT INTO JPK_NAGLOWKI (ID_DOKUMENTU, NIP, PELNANAZWA) SELECT MAX(ID), '1111111111', "
                "'Stara nazwa' FROM JPKDOKUMENTY");
        db.exec("INSERT INTO JPKDOKUMENTY (ID, ID_FIRMA) SELECT -1, MAX(ID) FROM JPKFIRMY"); // no header
        // The view as it was: without D_NAZWA_PODMIOTU.
        db.exec("CREATE OR ALTER VIEW JPK_V_DOKUMENTY (D_ID, F_ID, F_NAZWA_SKR, F_NIP) AS SELECT d.ID, f.ID, "
                "f.NAZWA_SKR, f.NIP FROM JPKDOKUMENTY d LEFT JOIN JPKFIRMY f ON f.ID = d.ID_FIRMA");
    }
    Upgraded up = upgrade(home);
    EXPECT_TRUE(up.ok) << up.failures.join("\n").toStdString();
    EXPECT_EQ(up.scripts, (QStringList{"view.sql", "dokumenty.sql"}));
    TestDb db(home);
    // The missing column is what marks the view as old, so its presence with the full width shows
    // that the definition was replaced.
    EXPECT_EQ(columnsOf(db, "JPK_V_DOKUMENTY").value("D_NAZWA_PODMIOTU"), "VARCHAR(240)");
    // The documents are read in the order of their IDs. The first has a header and shows the name
    // kept there, "Stara nazwa"; the second has none and falls back to the company's short name,
    // "Nowa nazwa".
    EXPECT_EQ(
        db.scalar("SELECT LIST(D_NAZWA_PODMIOTU, '|') FROM (SELECT D_NAZWA_PODMIOTU FROM JPK_V_DOKUMENTY "
                  "ORDER BY D_ID)")
            .toString(),
        "Stara nazwa|Nowa nazwa");
    EXPECT_TRUE(upgrade(home).scripts.isEmpty()); // once
}

TEST(Upgrade, TablesAndViewsHaveExactlyTheirColumns) {
    TestHome home(TestHome::Db::Upgraded);
    TestDb db(home);
    // Whole maps are compared for each relation, so a missing column, a surplus one and a wrong
    // type all fail. Relations not listed here are not looked at, so a new table or view needs an
    // entry of its own.
    QMap<QString, QMap<QString, QString>> expected;
    expected["JPKDOKUMENTY"] = spec({{"ID", "INTEGER"},
                                     {"CZY_ZAZNACZONO", "SMALLINT"},
                                     {"ID_FIRMA", "INTEGER"},
                                     {"OKRES_OD", "TIMESTAMP"},
                                     {"OKRES_DO", "TIMESTAMP"},
                                     {"TYP", "VARCHAR(100)"},
                                     {"SCIEZKA_PLIKU", "VARCHAR(250)"},
                                     {"NAZWA_PLIKU", "VARCHAR(100)"},
                                     {"DATA_UTWORZENIA", "TIMESTAMP"},
                                     {"DATA_WYSYLKI", "TIMESTAMP"},
                                     {"REF_WYSYLKI", "VARCHAR(50)"},
                                     {"CZY_TESTOWA", "SMALLINT"},
                                     {"STATUS_UPO", "VARCHAR(50)"},
                                     {"SKROT_TRESCI", "VARCHAR(64)"},
                                     {"REZERWACJA", "VARCHAR(100)"},
                                     {"REZERWACJA_OD", "TIMESTAMP"},
                                     {"ID_KORYGOWANEGO", "INTEGER"}});
    expected["JPKFIRMY"] = spec({{"ID", "INTEGER"},
                                 {"NAZWA_SKR", "VARCHAR(100)"},
                                 {"NAZWA_PEL", "VARCHAR(240)"},
                                 {"NIP", "VARCHAR(13)"},
                                 {"REGON", "VARCHAR(14)"},
                                 {"KOD_KRAJU", "VARCHAR(2)"},
                                 {"WOJEWODZTWO", "SMALLINT"},
                                 {"POWIAT", "VARCHAR(36)"},
                                 {"GMINA", "VARCHAR(36)"},
                                 {"ULICA", "VARCHAR(65)"},
                                 {"NR_DOMU", "VARCHAR(9)"},
                                 {"NR_LOKALU", "VARCHAR(10)"},
                                 {"MIEJSCOWOSC", "VARCHAR(56)"},
                                 {"KOD_POCZTOWY", "VARCHAR(8)"},
                                 {"POCZTA", "VARCHAR(56)"},
                                 {"ID_US", "INTEGER"},
                                 {"EMAIL", "VARCHAR(255)"}});
    auto us = spec({{"ID", "INTEGER"},
                    {"NAZWA", "VARCHAR(35)"},
                    {"MIASTO", "VARCHAR(20)"},
                    {"PELNA_NAZ1", "VARCHAR(40)"},
                    {"PELNA_NAZ2", "VARCHAR(40)"},
                    {"BANK", "VARCHAR(40)"},
                    {"ADRES", "VARCHAR(35)"},
                    {"KOD", "VARCHAR(6)"},
                    {"NAZWA_EDEK", "VARCHAR(50)"},
                    {"NUMER_EDEK", "VARCHAR(5)"}});
    // The loop adds K1 to K5, all of one type, to the columns listed above.
    for (int k = 1; k <= 5; ++k)
        us.insert(QStringLiteral("K%1").arg(k), "VARCHAR(34)");
    expected["SLO_US"] = us;
    expected["SLO_WOJ"] = spec({{"ID", "INTEGER"}, {"NAZWA", "VARCHAR(35)"}});
    expected["JPK_NAGLOWKI"] = spec({{"ID_DOKUMENTU", "INTEGER"},
                                     {"KODFORMULARZA", "VARCHAR(10)"},
                                     {"WERSJASCHEMY", "VARCHAR(10)"},
                                     {"KODSYSTEMOWY", "VARCHAR(20)"},
                                     {"WARIANTFORMULARZA", "INTEGER"},
                                     {"CELZLOZENIA", "VARCHAR(20)"},
                                     {"DOMYSLNYKODWALUTY", "VARCHAR(3)"},
                                     {"NAZWASYSTEMU", "VARCHAR(250)"},
                                     {"DATAWYTWORZENIAJPK", "VARCHAR(50)"},
                                     {"NIP", "VARCHAR(13)"},
                                     {"PELNANAZWA", "VARCHAR(240)"},
                                     {"REGON", "VARCHAR(14)"},
                                     {"KODKRAJU", "VARCHAR(2)"},
                                     {"WOJEWODZTWO", "VARCHAR(36)"},
                                     {"POWIAT", "VARCHAR(36)"},
                                     {"GMINA", "VARCHAR(36)"},
                                     {"ULICA", "VARCHAR(65)"},
                                     {"NRDOMU", "VARCHAR(9)"},
                                     {"NRLOKALU", "VARCHAR(10)"},
                                     {"MIEJSCOWOSC", "VARCHAR(56)"},
                                     {"KODPOCZTOWY", "VARCHAR(8)"},
                                     {"POCZTA", "VARCHAR(56)"},
                                     {"EMAIL", "VARCHAR(255)"},
                                     {"KODURZEDU", "VARCHAR(5)"},
                                     {"ROK", "SMALLINT"},
                                     {"MIESIAC", "SMALLINT"},
                                     {"IMIEPIERWSZE", "VARCHAR(30)"},
                                     {"NAZWISKO", "VARCHAR(81)"},
                                     {"DATAURODZENIA", "VARCHAR(10)"},
                                     {"TELEFON", "VARCHAR(16)"},
                                     {"OSOBAFIZYCZNA", "SMALLINT"},
                                     {"EWIDENCJA", "SMALLINT"}});
    auto sale = spec({{"ID_DOKUMENTU", "INTEGER"},
                      {"LPSPRZEDAZY", "BIGINT"},
                      {"NRKONTRAHENTA", "VARCHAR(50)"},
                      {"NAZWAKONTRAHENTA", "VARCHAR(256)"},
                      {"ADRESKONTRAHENTA", "VARCHAR(256)"},
                      {"DOWODSPRZEDAZY", "VARCHAR(256)"},
                      {"DATAWYSTAWIENIA", "DATE"},
                      {"DATASPRZEDAZY", "DATE"}});
    auto vat7s = spec({{"ID_DOKUMENTU", "INTEGER"}});
    // Both ends are included, so K_10 to K_39 make 30 columns. The sales table and the view
    // JPK_V_VAT7S must carry the same set, which is why one loop fills both.
    for (int k = 10; k <= 39; ++k) {
        sale.insert(QStringLiteral("K_%1").arg(k), "NUMERIC(18,2)");
        vat7s.insert(QStringLiteral("K_%1").arg(k), "NUMERIC(18,2)");
    }
    expected["JPK_SPRZEDAZWIERSZE"] = sale;
    expected["JPK_V_VAT7S"] = vat7s;
    auto purchase = spec({{"ID_DOKUMENTU", "INTEGER"},
                          {"LPZAKUPU", "BIGINT"},
                          {"NRDOSTAWCY", "VARCHAR(50)"},
                          {"NAZWADOSTAWCY", "VARCHAR(256)"},
                          {"ADRESDOSTAWCY", "VARCHAR(256)"},
                          {"DOWODZAKUPU", "VARCHAR(256)"},
                          {"DATAZAKUPU", "DATE"},
                          {"DATAWPLYWU", "DATE"}});
    auto vat7z = spec({{"ID_DOKUMENTU", "INTEGER"}});
    // K_43 to K_50, eight columns, go in the same way into the purchase table and the view
    // JPK_V_VAT7Z. The numbers 40 to 42 belong to neither loop.
    for (int k = 43; k <= 50; ++k) {
        purchase.insert(QStringLiteral("K_%1").arg(k), "NUMERIC(18,2)");
        vat7z.insert(QStringLiteral("K_%1").arg(k), "NUMERIC(18,2)");
    }
    expected["JPK_ZAKUPWIERSZE"] = purchase;
    expected["JPK_V_VAT7Z"] = vat7z;
    expected["JPK_UPO"] = spec({{"ID_DOKUMENTU", "INTEGER"},
                                {"NR_REF", "VARCHAR(50)"},
                                {"UPO", "type 261"},
                                {"DATA_POBRANIA", "TIMESTAMP"}});
    expected["JPK_WYSYLKI"] = spec({{"ID", "INTEGER"},
                                    {"ID_DOKUMENTU", "INTEGER"},
                                    {"CZY_TESTOWA", "SMALLINT"},
                                    {"BRAMKA", "VARCHAR(250)"},
                                    {"NR_REF", "VARCHAR(50)"},
                                    {"ETAP", "SMALLINT"},
                                    {"STAN", "VARCHAR(20)"},
                                    {"DATA_START", "TIMESTAMP"},
                                    {"DATA_ZMIANY", "TIMESTAMP"},
                                    {"LIMIT_SESJI", "INTEGER"},
                                    {"KOD", "INTEGER"},
                                    {"OPIS", "VARCHAR(2000)"},
                                    {"BLAD", "VARCHAR(2000)"},
                                    {"NR_REF_ORYGINALU", "VARCHAR(50)"},
                                    {"SKROT", "VARCHAR(64)"},
                                    {"PROCES", "VARCHAR(100)"},
                                    {"UPO", "type 261"},
                                    {"UPO_UWAGA", "VARCHAR(500)"}});
    expected["JPK_DANE_AUTORYZUJACE"] = spec({{"ID_FIRMA", "INTEGER"},
                                              {"IDENTYFIKATOR", "VARCHAR(20)"},
                                              {"IMIE", "VARCHAR(30)"},
                                              {"NAZWISKO", "VARCHAR(81)"},
                                              {"DATA_URODZENIA", "DATE"},
                                              {"DATA_ZMIANY", "TIMESTAMP"}});
    expected["JPK_STYLE_HTML"] = spec({{"ID", "INTEGER"}, {"HTML", "VARCHAR(32000)"}});
    // These three tables share one shape and differ from JPK_STYLE_HTML in their key: they hold
    // text for a document, so they have ID_DOKUMENTU where the style table has ID.
    for (const char *t : {"JPK_NAGLOWKI_HTML", "JPK_SUMY_HTML", "JPK_VAT7_HTML"})
        expected[t] = spec({{"ID_DOKUMENTU", "INTEGER"}, {"HTML", "VARCHAR(32000)"}});
    // These nine company and office columns appear in both the company view and the document view.
    // Each view starts from a copy and adds its own, so a change here alters what is expected of
    // both.
    const auto firmyCols = spec({{"F_ID", "INTEGER"},
                                 {"F_NAZWA_SKR", "VARCHAR(100)"},
                                 {"F_NAZWA_PEL", "VARCHAR(240)"},
                                 {"F_NIP", "VARCHAR(13)"},
                                 {"F_MIEJSCOWOSC", "VARCHAR(56)"},
                                 {"F_EMAIL", "VARCHAR(255)"},
                                 {"U_ID", "INTEGER"},
                                 {"U_NUMER_EDEK", "VARCHAR(5)"},
                                 {"U_NAZWA", "VARCHAR(35)"}});
    // Ten more columns bring the company view to 19. F_WOJEWODZTWO is text as wide as
    // SLO_WOJ.NAZWA, although JPKFIRMY stores a SMALLINT under that name.
    auto vFirmy = firmyCols;
    for (auto [k, v] :
         std::initializer_list<std::pair<const char *, const char *>>{{"F_REGON", "VARCHAR(14)"},
                                                                      {"F_KOD_KRAJU", "VARCHAR(2)"},
                                                                      {"F_WOJEWODZTWO", "VARCHAR(35)"},
                                                                      {"F_POWIAT", "VARCHAR(36)"},
                                                                      {"F_GMINA", "VARCHAR(36)"},
                                                                      {"F_ULICA", "VARCHAR(65)"},
                                                                      {"F_NR_DOMU", "VARCHAR(9)"},
                                                                      {"F_NR_LOKALU", "VARCHAR(10)"},
                                                                      {"F_KOD_POCZTOWY", "VARCHAR(8)"},
                                                                      {"F_POCZTA", "VARCHAR(56)"}})
        vFirmy.insert(k, v);
    expected["JPK_V_FIRMY"] = vFirmy;
    // Some types differ from those of JPKDOKUMENTY on purpose: the period is a TIMESTAMP in the
    // table but a DATE here. D_STATUS_STR and D_TEST_STR are CHAR(4), so shorter values come back
    // padded and have to be trimmed before they are compared.
    auto vDok = firmyCols;
    for (auto [k, v] :
         std::initializer_list<std::pair<const char *, const char *>>{{"D_ID", "INTEGER"},
                                                                      {"D_CZY_ZAZNACZONO", "SMALLINT"},
                                                                      {"D_NAZWA", "VARCHAR(114)"},
                                                                      {"D_MIESIAC", "SMALLINT"},
                                                                      {"D_ROK", "SMALLINT"},
                                                                      {"D_OKRES_OD", "DATE"},
                                                                      {"D_OKRES_DO", "DATE"},
                                                                      {"D_TYP", "VARCHAR(100)"},
                                                                      {"D_SCIEZKA_PLIKU", "VARCHAR(250)"},
                                                                      {"D_NAZWA_PLIKU", "VARCHAR(100)"},
                                                                      {"D_DATA_UTWORZENIA", "TIMESTAMP"},
                                                                      {"D_MC_DATA_UTW", "SMALLINT"},
                                                                      {"D_ROK_DATA_UTW", "SMALLINT"},
                                                                      {"D_DATA_WYSYLKI", "TIMESTAMP"},
                                                                      {"D_MC_DATA_WYS", "SMALLINT"},
                                                                      {"D_ROK_DATA_WYS", "SMALLINT"},
                                                                      {"D_REF_WYSYLKI", "VARCHAR(50)"},
                                                                      {"D_CZY_TESTOWA", "SMALLINT"},
                                                                      {"D_STATUS_UPO", "VARCHAR(50)"},
                                                                      {"D_STATUS_STR", "CHAR(4)"},
                                                                      {"D_TEST_STR", "CHAR(4)"},
                                                                      {"D_FORMULARZ", "VARCHAR(20)"},
                                                                      {"D_CEL", "VARCHAR(20)"},
                                                                      {"D_KORYGOWANY", "INTEGER"},
                                                                      {"D_NAZWA_PODMIOTU", "VARCHAR(240)"}})
        vDok.insert(k, v);
    expected["JPK_V_DOKUMENTY"] = vDok;
    // DATAWYTWORZENIAJPK is VARCHAR(50) in the table JPK_NAGLOWKI but a TIMESTAMP in this view, so
    // the two entries must not be brought into line with each other.
    expected["JPK_V_NAGLOWKI"] = spec({{"ID", "INTEGER"},
                                       {"KODFORMULARZA", "VARCHAR(10)"},
                                       {"WERSJASCHEMY", "VARCHAR(10)"},
                                       {"KODSYSTEMOWY", "VARCHAR(20)"},
                                       {"WARIANTFORMULARZA", "INTEGER"},
                                       {"CELZLOZENIA", "VARCHAR(20)"},
                                       {"DATAWYTWORZENIAJPK", "TIMESTAMP"},
                                       {"DATAOD", "DATE"},
                                       {"DATADO", "DATE"},
                                       {"DOMYSLNYKODWALUTY", "VARCHAR(3)"},
                                       {"KODURZEDU", "VARCHAR(5)"},
                                       {"NIP", "VARCHAR(13)"},
                                       {"PELNANAZWA", "VARCHAR(240)"},
                                       {"KODKRAJU", "VARCHAR(2)"},
                                       {"MIEJSCOWOSC", "VARCHAR(56)"},
                                       {"NAZWASYSTEMU", "VARCHAR(250)"},
                                       {"EMAIL", "VARCHAR(255)"}});
    expected["JPK_V_SPRZEDAZCTRL"] =
        spec({{"ID", "INTEGER"}, {"LICZBAWIERSZYSPRZEDAZY", "INTEGER"}, {"PODATEKNALEZNY", "NUMERIC(18,2)"}});
    expected["JPK_V_ZAKUPCTRL"] =
        spec({{"ID", "INTEGER"}, {"LICZBAWIERSZYZAKUPOW", "INTEGER"}, {"PODATEKNALICZONY", "NUMERIC(18,2)"}});

    // A mismatch does not end the loop, so one run reports every relation that differs, each with
    // its name.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(columnsOf(db, it.key()), it.value()) << it.key().toStdString();
}

namespace {
// The code is the exit code of the process, or -1 if it did not end normally, so a crash cannot
// pass for success.
struct CliRun {
    int code;
    QString out, err;
};

// The same command started twice at once.
QList<CliRun> twiceAtOnce(const TestHome &home, const QStringList &args) {
    QProcess a, b;
    // Both processes are started before either is waited for. Waiting inside this loop would run
    // them one after the other, and nothing would overlap.
    for (QProcess *p : {&a, &b})
        p->start(TestHome::binDir() + "taliron-cli", QStringList{"--home", home.path()} + args);
    QList<CliRun> runs;
    for (QProcess *p : {&a, &b}) {
        // Each process gets up to five minutes (300000 ms), since one may have to wait while the
        // other does its work.
        EXPECT_TRUE(p->waitForFinished(300000));
        runs << CliRun{p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1,
                       QString::fromUtf8(p->readAllStandardOutput()),
                       QString::fromUtf8(p->readAllStandardError())};
    }
    return runs;
}

// The connection lives only as long as the call, so the name "signature" is free again for the
// next one, even when two calls stand in the same comparison.
std::string signatureOf(const TestHome &home) {
    TestDb db(home, "signature");
    return schemaSignature(db).join("\n").toStdString();
}
} // namespace

// Two commands started at once on a new program folder: one creates the
// database and the other finds it, the upgrades run one after the other,
// and the schema is the one a single start makes.
TEST(Upgrade, TwoFirstStartsAtOnceMakeOneWholeDatabase) {
    const TestHome reference(TestHome::Db::Upgraded);
    // Without a Db argument the folder starts with no database, so initdb has one to create.
    TestHome home;
    const QList<CliRun> created = twiceAtOnce(home, {"initdb"});
    for (const CliRun &r : created)
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // Each bool counts as 0 or 1, so the sum is 1 only if exactly one process says that it created
    // the database. Neither doing so gives 0, and both doing so gives 2.
    EXPECT_EQ(int(created[0].out.contains("Utworzono")) + int(created[1].out.contains("Utworzono")), 1)
        << created[0].out.toStdString() << created[1].out.toStdString();
    // The list command brings the database up to date before it does its work, so this second pair
    // is what sets two upgrades against each other.
    for (const CliRun &r : twiceAtOnce(home, {"list"}))
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(signatureOf(home), signatureOf(reference));
}

// A first start killed part-way through its upgrade leaves a database that
// the next start completes.
TEST(Upgrade, AStartKilledDuringTheUpgradeIsCompletedByTheNext) {
    const TestHome reference(TestHome::Db::Upgraded);
    const std::string expected = signatureOf(reference);
    // The length of a full upgrade is measured on the machine at hand, so the kill points below
    // scale with its speed.
    qint64 full = 0;
    {
        TestHome timing(TestHome::Db::Base);
        QElapsedTimer t;
        t.start();
        // A failed run would give a meaningless time, so the test stops here instead of going on
        // with it.
        ASSERT_EQ(timing.runCli({"list"}), 0);
        full = t.elapsed();
    }
    // Each round starts from a base database of its own, so an earlier kill cannot help or harm a
    // later one.
    for (int percent : {20, 45, 70, 95}) {
        SCOPED_TRACE(percent);
        TestHome home(TestHome::Db::Base);
        QProcess first;
        first.start(TestHome::binDir() + "taliron-cli", {"--home", home.path(), "list"});
        // The wait makes the delay count from a running process and not from the request to start
        // it.
        ASSERT_TRUE(first.waitForStarted());
        // If the full run took 2000 ms, the 45 percent round kills after 900 ms. A process that is
        // quicker than the timed one may have finished by then; the checks below must hold in that
        // case too.
        QThread::msleep(full * percent / 100);
        first.kill();
        // The killed process must be gone before the next one starts, or the two would overlap and
        // this would be a different test.
        first.waitForFinished();
        QString out, err;
        EXPECT_EQ(home.runCli({"list"}, &out, &err), 0) << err.toStdString();
        // The database must match one that was never interrupted, so objects left half done or
        // made under other names would show up here.
        EXPECT_EQ(signatureOf(home), expected);
    }
}

// Companies stored twice under one NIP become one row that keeps all
// their documents; blank NIPs stay apart; a unique key keeps it so.
TEST(Upgrade, CompaniesStoredTwiceUnderOneNipBecomeOne) {
    TestHome home(TestHome::Db::Upgraded);
    int first = 0;
    {
        TestDb db(home);
        // The unique index would refuse the duplicates, so it has to go before they can be
        // inserted. The upgrade must bring it back, which the last check of this test relies on.
        db.exec("DROP INDEX UQ_JPKFIRMY_NIP");
        // The second value differs from the first only by a trailing space and must still count as
        // the same NIP. The two empty strings and the NULL are blank and must not be merged with
        // each other.
        for (const char *nip : {"'5260001246'", "'5260001246 '", "'1111111111'", "''", "''", "NULL"})
            db.exec(QString("INSERT INTO JPKFIRMY (ID, NIP) VALUES (-1, %1)").arg(nip));
        first = db.scalar("SELECT MIN(ID) FROM JPKFIRMY").toInt();
        // The offsets rely on the IDs being handed out one after another. Two documents go to the
        // first company, one to its duplicate at first + 1, and one to the unrelated company at
        // first + 2.
        for (int offset : {0, 0, 1, 2})
            db.exec(QString("INSERT INTO JPKDOKUMENTY (ID, ID_FIRMA) VALUES (-1, %1)").arg(first + offset));
    }
    Upgraded up = upgrade(home);
    ASSERT_TRUE(up.ok) << up.failures.join("\n").toStdString();
    TestDb db(home);
    // Six companies went in and one duplicate is merged away, which leaves five. The count of
    // documents stays at four, so none was deleted along with its company.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM JPKFIRMY").toInt(), 5);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM JPKDOKUMENTY").toInt(), 4);
    // The company with the lowest ID survives: it keeps its own two documents and takes over the
    // one from the duplicate, which makes three.
    EXPECT_EQ(db.scalar(QString("SELECT COUNT(*) FROM JPKDOKUMENTY WHERE ID_FIRMA = %1").arg(first)).toInt(),
              3);
    // The statement is meant to fail, so the query is run directly and its result is checked.
    QSqlQuery again(db.db());
    EXPECT_FALSE(again.exec("INSERT INTO JPKFIRMY (ID, NIP) VALUES (-1, '5260001246')"));
}

// The filings stored before the send journal come into it with their
// receipts; the document's columns then tell of production alone, and an
// upgraded database runs the step no more.
TEST(Upgrade, StoredFilingsComeIntoTheSendJournal) {
    TestHome home(TestHome::Db::Upgraded);
    QList<int> docs;
    {
        TestDb db(home);
        // Without the view, the journal table and its generator, the database looks as it did
        // before the journal existed, so the upgrade has to build them and carry the stored
        // filings over.
        db.exec("DROP VIEW JPK_V_DOKUMENTY");
        db.exec("DROP TABLE JPK_WYSYLKI");
        db.exec("DROP GENERATOR GEN_JPK_WYSYLKI_ID");
        // Each string fills three columns at once: reference, test flag and status. The four
        // documents are a production filing with status 200, a test filing with status 120, a
        // production filing without a status, and a document with no filing at all.
        for (const char *values :
             {"'0a1b2c3d4e5f60718293a4b5c6d7e8f9', 0, '200'", "'ffff0000ffff0000ffff0000ffff0000', 1, '120'",
              "'aaaa0000aaaa0000aaaa0000aaaa0000', 0, NULL", "NULL, 0, NULL"}) {
            db.exec(
                QString("INSERT INTO JPKDOKUMENTY (ID, REF_WYSYLKI, CZY_TESTOWA, STATUS_UPO, DATA_WYSYLKI) "
                        "VALUES (-1, %1, CURRENT_TIMESTAMP)")
                    .arg(values));
            // The highest ID is read straight after each insert and so belongs to that row. The
            // list keeps the order of the values above, and docs[0] to docs[3] rely on it.
            docs << db.scalar("SELECT MAX(ID) FROM JPKDOKUMENTY").toInt();
        }
        // Only the first document gets a receipt, stored under the same reference as its filing.
        db.exec(QString("INSERT INTO JPK_UPO (ID_DOKUMENTU, NR_REF, UPO) VALUES (%1, "
                        "'0a1b2c3d4e5f60718293a4b5c6d7e8f9', '<Potwierdzenie/>')")
                    .arg(docs[0]));
    }
    Upgraded up = upgrade(home);
    ASSERT_TRUE(up.ok) << up.failures.join("\n").toStdString();
    TestDb db(home);
    // The lookup goes by document alone, which is enough here because no document has more than
    // one filing.
    const auto row = [&](int doc, const char *column) {
        return db.scalar(QString("SELECT %1 FROM JPK_WYSYLKI WHERE ID_DOKUMENTU = %2").arg(column).arg(doc));
    };
    // Four documents give three journal rows, because the one without a reference was never sent.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM JPK_WYSYLKI").toInt(), 3);
    EXPECT_EQ(row(docs[0], "STAN").toString(), "PRZYJETA");
    EXPECT_EQ(row(docs[0], "KOD").toInt(), 200);
    // The receipt is compared byte for byte, so a change made to it while it is copied would show.
    EXPECT_EQ(row(docs[0], "UPO").toByteArray(), QByteArray("<Potwierdzenie/>"));
    EXPECT_EQ(row(docs[1], "CZY_TESTOWA").toInt(), 1);
    EXPECT_EQ(row(docs[1], "KOD").toInt(), 120);
    EXPECT_EQ(row(docs[2], "STAN").toString(), "WYSLANA");
    // An unknown status must stay NULL in the journal. A check through toInt() would not tell it
    // from a stored 0.
    EXPECT_TRUE(row(docs[2], "KOD").isNull());
    // The test filing left the document's columns; production stayed.
    EXPECT_TRUE(
        db.scalar(QString("SELECT REF_WYSYLKI FROM JPKDOKUMENTY WHERE ID = %1").arg(docs[1])).isNull());
    // The view must no longer call this document a test one, since its test filing now lives only
    // in the journal. The trim removes the padding of the CHAR(4) column.
    EXPECT_EQ(db.scalar(QString("SELECT D_TEST_STR FROM JPK_V_DOKUMENTY WHERE D_ID = %1").arg(docs[1]))
                  .toString()
                  .trimmed(),
              "NIE");
    EXPECT_EQ(
        db.scalar(QString("SELECT REF_WYSYLKI FROM JPKDOKUMENTY WHERE ID = %1").arg(docs[0])).toString(),
        "0a1b2c3d4e5f60718293a4b5c6d7e8f9");
    // The production filing with status 200 still counts as confirmed when seen through the view.
    EXPECT_EQ(db.scalar(QString("SELECT D_STATUS_STR FROM JPK_V_DOKUMENTY WHERE D_ID = %1").arg(docs[0]))
                  .toString()
                  .trimmed(),
              "TAK");
    // The journal now exists and is filled, so a second upgrade must find no script to run.
    EXPECT_EQ(upgrade(home).scripts, QStringList());
}
