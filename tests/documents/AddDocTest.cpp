/*
 * Runs JPK_VAT files through TAddDoc into a test database and checks what was stored, what was
 * refused and what a failure leaves behind. Most tests take counts() before the store, call
 * AddDocsToDB, and compare the change per table, so rows already present do not matter. Failures
 * come back through storeExpectingFailure, which separates input that was turned down from a store
 * that broke midway. The totals test goes below TAddDoc and drives TXmlLoaderDOMToDB in a
 * transaction that is rolled back. Tests that change the schema or a style sheet put it back right
 * after the attempt, before their checks.
 */
#include "DocumentsTestSupport.h"

#include "documents/AddDoc.h"
#include "documents/DocumentError.h"
#include "documents/XmlLoaderDOMToDB.h"
#include "documents/XmlUnLoaderDBToDOM.h"
#include "shell/PathInit.h"
#include "store/FbStatement.h"
#include "store/dmJPK.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

using namespace doctest;

namespace {

// Outcome of one store attempt. While thrown is false the other two fields keep their defaults and
// say nothing.
struct Failure {
    bool thrown = false;
    // True when the input itself was turned down, such as a bad value or an unconfirmed duplicate;
    // false when the store broke on the way, such as an injected fault or a failing style sheet.
    bool refused = false;
    QString message;
};

// Catches TDocumentError alone, so an exception of another type escapes to the test and fails it
// there. A store that succeeds is not an error here: it returns with thrown still false, and the
// caller has to check that.
Failure storeExpectingFailure(TAddDoc &add, const QString &file) {
    Failure f;
    try {
        add.AddDocsToDB(file);
    } catch (const TDocumentError &e) {
        f.thrown = true;
        f.refused = e.refused();
        f.message = e.message();
    }
    return f;
}

// Matching on local-name() finds the element whatever namespace the document puts it in. If
// several elements share the name, a single one is read, so use it for names that occur once.
QString textOf(const TXmlDocument &doc, const QString &name) {
    return TXmlDocument::text(doc.selectSingleNode(QStringLiteral("//*[local-name()='%1']").arg(name)));
}

} // namespace

// Adds nothing to StoreTest; it gives these tests a suite name, while members such as paths_ are
// inherited.
class AddDoc : public StoreTest {};

TEST_F(AddDoc, StoresCompanyDocumentHeaderRowsAndFragmentsThenDeletesOnlyAWorkFile) {
    const QString merged = merge({"v3-a.xml", "v3-b.xml"}, "2018-01-01", "2018-01-31");
    const QByteArray original = readText(merged).toUtf8();
    const QList<int> before = counts();
    TAddDoc add = addDoc();
    // Starting at -1 lets a first report of 0 pass the check for non-decreasing progress. If the
    // callback were never called, the values would stay -1 and 0, and the comparisons after the
    // store would fail.
    qint64 lastDone = -1, lastTotal = 0;
    const int id = add.AddDocsToDB(merged, [&](qint64 done, qint64 total) {
        EXPECT_GE(done, lastDone);
        lastDone = done;
        lastTotal = total;
    });
    EXPECT_GT(id, 0);
    // A file given to store stays as it was; only a work file handed over goes.
    EXPECT_EQ(readText(merged).toUtf8(), original);
    // The last report has to reach the total, so progress may not stop short of the end.
    EXPECT_EQ(lastDone, lastTotal);
    EXPECT_GT(lastTotal, 0);
    EXPECT_TRUE(add.warning().isEmpty());

    const QList<int> after = counts();
    // Expected growth in the order of countedTables(). Index 0 is the company and index 1 the
    // document; indexes 3 and 4 are the sale and purchase rows, so the two merged files together
    // bring three sales and two purchases.
    const QList<int> added = {1, 1, 1, 3, 2, 1, 1, 1};
    for (int i = 0; i < added.size(); ++i)
        EXPECT_EQ(after[i] - before[i], added[i]) << countedTables()[i].toStdString();

    EXPECT_EQ(scalar("SELECT TYP FROM JPKDOKUMENTY WHERE ID = ?", {id}).toString(), "vat");
    EXPECT_EQ(scalar("SELECT CZY_ZAZNACZONO FROM JPKDOKUMENTY WHERE ID = ?", {id}).toInt(), 0);
    // The cast reduces the column to a plain date, so the comparison with QDate is by day.
    EXPECT_EQ(scalar("SELECT CAST(OKRES_DO AS DATE) FROM JPKDOKUMENTY WHERE ID = ?", {id}).toDate(),
              QDate(2018, 1, 31));
    // A document that has just been stored has no sending date yet.
    EXPECT_TRUE(scalar("SELECT DATA_WYSYLKI FROM JPKDOKUMENTY WHERE ID = ?", {id}).isNull());
    const int firma = scalar("SELECT ID_FIRMA FROM JPKDOKUMENTY WHERE ID = ?", {id}).toInt();
    EXPECT_EQ(scalar("SELECT NAZWA_PEL FROM JPKFIRMY WHERE ID = ?", {firma}).toString(),
              QString::fromUtf8("Hurtownia Łącz & Syn Sp. z o.o."));
    // JPK_VAT(3) carries no tax office: the stand-in office.
    EXPECT_EQ(scalar("SELECT ID_US FROM JPKFIRMY WHERE ID = ?", {firma}).toInt(), 500);
    EXPECT_EQ(scalar("SELECT KODSYSTEMOWY FROM JPK_NAGLOWKI WHERE ID_DOKUMENTU = ?", {id}).toString(),
              "JPK_VAT (3)");
    EXPECT_EQ(scalar("SELECT WARIANTFORMULARZA FROM JPK_NAGLOWKI WHERE ID_DOKUMENTU = ?", {id}).toInt(), 3);
    // Amounts are exact in the database, texts as the file has them.
    EXPECT_EQ(scalar("SELECT CAST(K_15 AS VARCHAR(32)) FROM JPK_SPRZEDAZWIERSZE WHERE ID_DOKUMENTU = ? AND "
                     "LPSPRZEDAZY = 2",
                     {id})
                  .toString(),
              "987654321.99");
    // Casting to text in the database keeps floating point out of the comparison: the sign and
    // both decimals must match character by character.
    EXPECT_EQ(scalar("SELECT CAST(K_19 AS VARCHAR(32)) FROM JPK_SPRZEDAZWIERSZE WHERE ID_DOKUMENTU = ? AND "
                     "LPSPRZEDAZY = 2",
                     {id})
                  .toString(),
              "-123.45");
    EXPECT_EQ(
        scalar("SELECT NAZWAKONTRAHENTA FROM JPK_SPRZEDAZWIERSZE WHERE ID_DOKUMENTU = ? AND LPSPRZEDAZY = 1",
               {id})
            .toString(),
        QString::fromUtf8("Żółta Gęś & Spółka"));
    EXPECT_EQ(scalar("SELECT DATAZAKUPU FROM JPK_ZAKUPWIERSZE WHERE ID_DOKUMENTU = ? AND LPZAKUPU = 2", {id})
                  .toDate(),
              QDate(2018, 1, 25));
    // Checks that a header view was stored, not what it looks like.
    EXPECT_FALSE(
        scalar("SELECT HTML FROM JPK_NAGLOWKI_HTML WHERE ID_DOKUMENTU = ?", {id}).toString().isEmpty());

    TAddDoc work = addDoc();
    // The same file went in a few lines above, so without the confirming callback this store would
    // be refused as a duplicate and the deletion would not be reached.
    work.setDeleteAfterStore(true);
    work.setConfirmDuplicate([](int) { return true; }); // the same document again, on purpose
    work.AddDocsToDB(merged);
    EXPECT_FALSE(QFile::exists(merged));
}

// Injects a fault at one step after another and checks that the row counts, the company's data and
// the file on disk are all as before.
TEST_F(AddDoc, AFailureAtAnyStepStoresNothingAndKeepsTheFile) {
    // A company of this NIP exists already: its refresh must be undone too.
    const QString first = copy("v3-a.xml", "first.xml");
    addDoc().AddDocsToDB(first);
    // Gives the company values that differ from those in the file. If a failed store left its
    // refresh behind, the old name or address would be gone and the checks in the loop would show
    // it.
    exec("UPDATE JPKFIRMY SET NAZWA_PEL = 'Stara nazwa', EMAIL = 'a@b.pl' WHERE NIP = '5261040828'");

    // Enough rows for several batches, so that "rows" fails after some went in.
    const QString file = temp("many.xml");
    // 70 sale rows and 45 purchase rows; the hook below needs the Rows step to be reported at
    // least three times, or no fault would be raised for it.
    writeGeneratedV3(file, 70, 45);
    const QByteArray original = readText(file).toUtf8();

    for (TAddDoc::Step step : {TAddDoc::Step::Company, TAddDoc::Step::Document, TAddDoc::Step::Header,
                               TAddDoc::Step::Rows, TAddDoc::Step::HeaderHtml, TAddDoc::Step::SumsHtml,
                               TAddDoc::Step::Vat7Html, TAddDoc::Step::Commit}) {
        SCOPED_TRACE(TAddDoc::stepName(step));
        const QList<int> before = counts();
        TAddDoc add = addDoc();
        int seen = 0;
        // For a step other than Rows the first matching call throws, because the left side of the
        // "or" is already true and seen is not touched. For Rows the counter goes 1, 2, 3 and the
        // third call throws.
        add.setFaultHook([&](TAddDoc::Step s) {
            // Rows: the third batch, after two went into the database.
            if (s == step && (s != TAddDoc::Step::Rows || ++seen == 3))
                throw std::runtime_error("wstrzyknięta awaria");
        });
        // The hook throws std::runtime_error, but the helper catches TDocumentError alone, so this
        // also checks that the store wraps a foreign exception. The wrapped message must carry
        // both the file name and the original text.
        const Failure f = storeExpectingFailure(add, file);
        EXPECT_TRUE(f.thrown);
        // A fault during the store is not the input's doing, so it must not be reported as a
        // refusal.
        EXPECT_FALSE(f.refused);
        EXPECT_TRUE(f.message.contains("many.xml")) << f.message.toStdString();
        EXPECT_TRUE(f.message.contains(QString::fromUtf8("wstrzyknięta awaria"))) << f.message.toStdString();
        EXPECT_EQ(counts(), before);
        EXPECT_EQ(readText(file).toUtf8(), original);
        EXPECT_EQ(scalar("SELECT NAZWA_PEL FROM JPKFIRMY WHERE NIP = '5261040828'").toString(),
                  "Stara nazwa");
        EXPECT_EQ(scalar("SELECT EMAIL FROM JPKFIRMY WHERE NIP = '5261040828'").toString(), "a@b.pl");
    }
    // Without a fault the same file goes in whole.
    const QList<int> before = counts();
    // No duplicate callback is set here. Had one of the failed attempts left its document behind,
    // this store would be refused as a repeat of it.
    addDoc().AddDocsToDB(file);
    EXPECT_EQ(counts()[3] - before[3], 70);
    EXPECT_EQ(counts()[4] - before[4], 45);
}

TEST_F(AddDoc, ARowTheDatabaseRefusesFailsTheWholeStore) {
    // Makes the database itself turn down a purchase row: a K_47 of -10 or lower breaks the
    // constraint, although the file is valid for the schema. The failure therefore comes up while
    // rows are being inserted.
    exec("ALTER TABLE JPK_ZAKUPWIERSZE ADD CONSTRAINT CHK_TEST_K47 CHECK (K_47 IS NULL OR K_47 > -10)");
    const QString file = merge({"v3-a.xml", "v3-b.xml"}, "2018-01-01", "2018-01-31");
    const QList<int> before = counts();
    TAddDoc add = addDoc();
    const Failure f = storeExpectingFailure(add, file);
    // Dropped before the checks, so the constraint is gone whatever they find.
    exec("ALTER TABLE JPK_ZAKUPWIERSZE DROP CONSTRAINT CHK_TEST_K47");
    EXPECT_TRUE(f.thrown);
    EXPECT_TRUE(f.message.contains("merged.xml")) << f.message.toStdString();
    // The message has to lead from the file to the kind of row and on to the database's own
    // reason, here the constraint's name.
    EXPECT_TRUE(f.message.contains("ZakupWiersz")) << f.message.toStdString();
    EXPECT_TRUE(f.message.contains("CHK_TEST_K47")) << f.message.toStdString();
    EXPECT_EQ(counts(), before);
    EXPECT_TRUE(QFile::exists(file));
}

// What the schema refuses is refused before anything is stored, in Polish
// with the line, the element and the value; what the schema allows but the
// database cannot hold is refused naming the field and the limit.
TEST_F(AddDoc, BadInputIsRefusedNamingFileRowAndField) {
    // 60 characters for a field that allows 30; the "length" case expects both numbers in the
    // message.
    const QString longText(60, QLatin1Char('N'));
    struct Case {
        // Used for the trace and also as part of the file name, so "date range" becomes "bad-date
        // range.xml", which the message must then contain.
        const char *name;
        // Pairs of old and new text applied to v3-a.xml. The old text has to match the fixture
        // literally, so a change to the fixture can leave a case with nothing to break.
        QList<QPair<QString, QString>> replace;
        QStringList expected; // parts of the message
    };
    // Most cases break one rule of the schema. "not jpk" renames both the opening and the closing
    // tag so that the file stays well-formed and fails on its root element. "beyond the column"
    // gets past the schema but not the database: the limit 92233720368547758.07 is the largest
    // signed 64-bit integer, 9223372036854775807, read as hundredths, and 123456789012345678 is
    // above it.
    const Case cases[] = {
        {"truncated", {{"</JPK>", ""}}, {"niekompletny (urwany)", "Linia :"}},
        {"variant", {{"<WariantFormularza>3<", "<WariantFormularza>4<"}}, {"WariantFormularza", "„4”"}},
        {"nip", {{"<NIP>5261040828<", "<NIP>526-104-08-28<"}}, {"Linia 13, element NIP", "„526-104-08-28”"}},
        {"date",
         {{"<DataWystawienia>2018-01-31<", "<DataWystawienia>2018-13-31<"}},
         {"element DataWystawienia", "„2018-13-31” nie jest datą"}},
        {"date range",
         {{"<DataWystawienia>2018-01-31<", "<DataWystawienia>2031-01-31<"}},
         {"element DataWystawienia", "„2031-01-31” jest większa niż największa dozwolona (2030-01-01)"}},
        {"lp zero",
         {{"<LpSprzedazy>2<", "<LpSprzedazy>0<"}},
         {"element LpSprzedazy", "„0” musi być większa"}},
        {"six decimals", {{"<K_46>115.00<", "<K_46>115.123456<"}}, {"element K_46", "więcej cyfr po kropce"}},
        {"amount", {{"<K_46>115.00<", "<K_46>115,00<"}}, {"element K_46", "„115,00” nie jest kwotą"}},
        {"extra element",
         {{"<K_20>230.00</K_20>", "<K_20>230.00</K_20><Uwagi>x</Uwagi>"}},
         {"element Uwagi", "niedozwolonym miejscu"}},
        {"no lp", {{"<LpZakupu>1</LpZakupu>", ""}}, {"oczekiwano: LpZakupu"}},
        {"length",
         {{"<NrKontrahenta>brak<", "<NrKontrahenta>" + longText + "<"}},
         {"NrKontrahenta", "60", "30"}},
        {"not jpk", {{"<JPK xmlns", "<Faktura xmlns"}, {"</JPK>", "</Faktura>"}}, {"JPK", "Faktura"}},
        {"beyond the column",
         {{"<K_46>115.00<", "<K_46>123456789012345678<"}},
         {"ZakupWiersz nr 1", "K_46", "przekracza zakres bazy danych", "92233720368547758.07"}},
        {"doctype",
         {{"<JPK xmlns", "<!DOCTYPE JPK [<!ENTITY n \"Firma\">]><JPK xmlns"}},
         {"DOCTYPE", "takich plików program nie przyjmuje"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = variant("v3-a.xml", c.replace, QStringLiteral("bad-%1.xml").arg(c.name));
        const QList<int> before = counts();
        TAddDoc add = addDoc();
        const Failure f = storeExpectingFailure(add, file);
        EXPECT_TRUE(f.thrown);
        // Unlike the injected faults, all of these must count as refusals.
        EXPECT_TRUE(f.refused);
        EXPECT_TRUE(f.message.contains(QFileInfo(file).fileName())) << f.message.toStdString();
        for (const QString &part : c.expected)
            EXPECT_TRUE(f.message.contains(part)) << part.toStdString() << " in " << f.message.toStdString();
        EXPECT_EQ(counts(), before);
        EXPECT_TRUE(QFile::exists(file));
    }
    // The helper takes a non-const reference, which a temporary TAddDoc could not bind to.
    // Dereferencing the unique_ptr gives an lvalue, and the pointer lives until the end of the
    // full expression, so the object outlasts the call.
    const Failure missing = storeExpectingFailure(
        *std::make_unique<TAddDoc>(db(), paths_->sPathXSD, paths_->sPathXSL), temp("nie-ma.xml"));
    EXPECT_TRUE(missing.thrown && missing.refused);
}

TEST_F(AddDoc, DocumentWithoutRowsKeepsCompanyDocumentAndHeaderOnly) {
    const QString file = temp("empty.xml");
    QFile::copy(TestHome::fixturesDir() + "jpkxml/v3-jan.xml", file);
    // QFile::copy takes over the permissions of its source, so the copy is made readable and
    // writable for the owner whatever mode the fixture has.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QList<int> before = counts();
    const int id = addDoc().AddDocsToDB(file);
    const QList<int> after = counts();
    // The loop starts at index 1, so the -1 is not compared with anything. Both row tables, at
    // indexes 3 and 4, must stay as they were.
    const QList<int> added = {-1, 1, 0, 0, 0, 1, 0, 0}; // company: new or known, checked apart
    for (int i = 1; i < added.size(); ++i)
        EXPECT_EQ(after[i] - before[i], added[i]) << countedTables()[i].toStdString();
    TXmlUnLoaderDBToDOM unloader = unloaderOf(id);
    // Such a document cannot be turned back into a file: the variant reads as 0, the save returns
    // 0 and creates nothing, and the error text names the document's id.
    EXPECT_EQ(unloader.WariantFormularza(), 0);
    EXPECT_EQ(unloader.SaveDocToXML(id, temp("out.xml")), 0);
    EXPECT_FALSE(QFile::exists(temp("out.xml")));
    EXPECT_TRUE(unloader.errorText().contains(QString::number(id))) << unloader.errorText().toStdString();
}

// Stores documents of three form variants under one NIP, so that each header in turn overwrites
// the company's data. The checks after each store show which fields that variant fills and which
// it clears.
TEST_F(AddDoc, KnownCompanyIsRefreshedFromTheHeaderNotDuplicated) {
    addDoc().AddDocsToDB(merge({"v2-a.xml"}, "2017-03-01", "2017-03-31", "v2.xml"));
    const QString nip = "7251801126";
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM JPKFIRMY WHERE NIP = ?", {nip}).toInt(), 1);
    EXPECT_EQ(scalar("SELECT ID_US FROM JPKFIRMY WHERE NIP = ?", {nip}).toInt(), 1471);
    EXPECT_EQ(scalar("SELECT NAZWA_SKR FROM JPKFIRMY WHERE NIP = ?", {nip}).toString(),
              QString::fromUtf8("Zakład Usług Różnych"));

    // JPK_VAT(1) names the province: found in the dictionary without regard to case.
    addDoc().AddDocsToDB(
        variant("v1-a.xml", {{"1132853869", nip}, {"mazowieckie", QString::fromUtf8("łódzkie")}}, "v1.xml"));
    EXPECT_EQ(scalar("SELECT WOJEWODZTWO FROM JPKFIRMY WHERE NIP = ?", {nip}).toInt(), 10);
    EXPECT_EQ(scalar("SELECT REGON FROM JPKFIRMY WHERE NIP = ?", {nip}).toString(), "012345678");

    // A JPK_VAT(3) header has no REGON, address or office: those are cleared.
    addDoc().AddDocsToDB(variant("v3-a.xml", {{"5261040828", nip}}, "v3.xml"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM JPKFIRMY WHERE NIP = ?", {nip}).toInt(), 1);
    // An empty string and NULL both pass here, since a null QVariant converts to an empty QString.
    // The province below is stricter and has to be NULL.
    EXPECT_EQ(scalar("SELECT REGON FROM JPKFIRMY WHERE NIP = ?", {nip}).toString(), "");
    EXPECT_EQ(scalar("SELECT POWIAT FROM JPKFIRMY WHERE NIP = ?", {nip}).toString(), "");
    EXPECT_TRUE(scalar("SELECT WOJEWODZTWO FROM JPKFIRMY WHERE NIP = ?", {nip}).isNull());
    EXPECT_EQ(scalar("SELECT ID_US FROM JPKFIRMY WHERE NIP = ?", {nip}).toInt(), 500);
    EXPECT_EQ(scalar("SELECT NAZWA_PEL FROM JPKFIRMY WHERE NIP = ?", {nip}).toString(),
              QString::fromUtf8("Hurtownia Łącz & Syn Sp. z o.o."));
    // The one company row now owns all three documents, so a refresh keeps the links of the
    // earlier ones.
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM JPKDOKUMENTY d JOIN JPKFIRMY f ON f.ID = d.ID_FIRMA WHERE f.NIP = ?",
               {nip})
            .toInt(),
        3);
}

// The totals behind the control and VAT-7 fragments, straight from the loader.
TEST_F(AddDoc, TotalsAreExactSumsOfTheDocumentsOwnRows) {
    // Loads one file and returns its control values, joined by "|", and its VAT-7 XML. Each call
    // has its own loader and transaction, and both results are plain strings, so they remain valid
    // after the rollback.
    auto load = [&](const QString &file) {
        TXmlLoaderDOMToDB loader(db(), paths_->sPathXSD, paths_->sPathXSL);
        loader.OpenFile(file);
        TFbTransaction tr(db()); // rolled back at the end
        // The rows need a company and a document to belong to. The ids used further on are those
        // RETURNING gives back, not the -1 written in the statement.
        TFbStatement firm(tr, "INSERT INTO JPKFIRMY (ID, NIP) VALUES (-1, '0000000000') RETURNING ID");
        firm.execute();
        TFbStatement doc(tr, "INSERT INTO JPKDOKUMENTY (ID, ID_FIRMA) VALUES (-1, ?) RETURNING ID");
        doc.setUnits(0, firm.returnedInteger(0));
        doc.execute();
        // Has to run before the two result documents are read, because the totals come from
        // loading the rows.
        loader.LoadDocsToDB(int(doc.returnedInteger(0)), tr);
        return std::make_pair(QString(textOf(loader.ControlDocument(), "PodatekNalezny") + "|" +
                                      textOf(loader.ControlDocument(), "LiczbaWierszySprzedazy") + "|" +
                                      textOf(loader.ControlDocument(), "PodatekNaliczony") + "|" +
                                      textOf(loader.ControlDocument(), "LiczbaWierszyZakupow")),
                              loader.Vat7Document().toXml());
    };
    // A small document first: the next one's totals must not include it.
    load(copy("v3-a.xml"));

    const QString file = temp("big.xml");
    // The generator returns the sums of what it wrote, so the expected totals do not depend on the
    // loader's arithmetic.
    const Generated g = writeGeneratedV3(file, 3000, 700);
    const auto [control, vat7xml] = load(file);
    // The parts are output tax, number of sales, input tax and number of purchases, with the
    // counts 3000 and 700 as generated.
    EXPECT_EQ(control.toStdString(),
              g.podatekNalezny.format(2) + "|3000|" + g.podatekNaliczony.format(2) + "|700");
    TXmlDocument vat7;
    ASSERT_TRUE(vat7.loadXML(vat7xml));
    // Compares each column the generator summed as text with two decimals, so a difference of 0.01
    // over thousands of rows would show.
    for (auto it = g.columnSums.cbegin(); it != g.columnSums.cend(); ++it)
        EXPECT_EQ(textOf(vat7, it.key()).toStdString(), it.value().format(2)) << it.key().toStdString();
    // Columns no row carries have no total; the header is there for the page.
    EXPECT_TRUE(vat7.selectNodes("//*[local-name()='K_10']").empty());
    EXPECT_EQ(textOf(vat7, "NIP"), "5261040828");

    // Sale rows only: no purchase part at all.
    const QString saleOnly = temp("sale-only.xml");
    writeGeneratedV3(saleOnly, 5, 0);
    const auto [control2, vat7xml2] = load(saleOnly);
    // With five sales and no purchases the string is the output tax, then "|5|", then two empty
    // values joined by the last "|", hence the ending "|5||".
    EXPECT_TRUE(control2.endsWith("|5||")) << control2.toStdString();
    EXPECT_FALSE(vat7xml2.contains("K_45"));
}

// The same group merged again (a crash came between the store and the
// removal of the group) is recognised by its content, whatever its creation
// time or the full name and town chosen, and stored again only when the
// user says so.
TEST_F(AddDoc, ADocumentMergedAgainIsStoredAgainOnlyWhenConfirmed) {
    const int first =
        addDoc().AddDocsToDB(merge({"v3-a.xml", "v3-b.xml"}, "2018-03-01", "2018-03-31", "first.xml"));
    const QString again = merge({"v3-a.xml", "v3-b.xml"}, "2018-03-01", "2018-03-31", "again.xml");
    {
        QString text = readText(again);
        // Changes the creation time and, below, the full name, and leaves the rows alone. The
        // file's bytes now differ from the first one, but it must still be recognised as the same
        // document.
        text.replace(QRegularExpression("<DataWytworzeniaJPK>[^<]*<"),
                     "<DataWytworzeniaJPK>2030-01-01T00:00:00<");
        text.replace(QRegularExpression("<PelnaNazwa>[^<]*<"), "<PelnaNazwa>Inna nazwa<");
        writeText(again, text);
    }
    const int documents = scalar("SELECT COUNT(*) FROM JPKDOKUMENTY").toInt();

    // Collects the ids handed to the callback, to show both how often the question was asked and
    // about which document.
    QList<int> asked;
    TAddDoc declined = addDoc();
    declined.setConfirmDuplicate([&](int existing) {
        asked << existing;
        return false;
    });
    // True only for a refusal whose message speaks of the same content. A store that succeeds, or
    // fails for another reason, gives false.
    auto refused = [&](TAddDoc &add) {
        try {
            add.AddDocsToDB(again);
            return false;
        } catch (const TDocumentError &e) {
            return e.refused() && e.message().contains("tej samej treści");
        }
    };
    EXPECT_TRUE(refused(declined));
    // With no callback set, a duplicate is refused without a question, so no answer counts as no.
    TAddDoc cannotAsk = addDoc();
    EXPECT_TRUE(refused(cannotAsk));
    // One entry: the first attempt asked about the document stored first, and the second had no
    // way to ask.
    EXPECT_EQ(asked, QList<int>{first});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM JPKDOKUMENTY").toInt(), documents);
    EXPECT_TRUE(QFile::exists(again));

    TAddDoc confirmed = addDoc();
    confirmed.setConfirmDuplicate([](int) { return true; });
    EXPECT_GT(confirmed.AddDocsToDB(again), first);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM JPKDOKUMENTY").toInt(), documents + 1);

    // Other rows of the same company and period are another document.
    TAddDoc other = addDoc();
    // Being called at all is the failure here: v3-a.xml alone has fewer rows than the merged pair,
    // so it must not be taken for a duplicate.
    other.setConfirmDuplicate([](int) {
        ADD_FAILURE() << "asked about another document";
        return false;
    });
    EXPECT_GT(other.AddDocsToDB(merge({"v3-a.xml"}, "2018-03-01", "2018-03-31", "other.xml")), first);
}

// The door lets in exactly what the schemas accept, with the control
// elements optional: every JPK_VAT file of the schema corpus (one rule
// broken per "bad" file) and the Ministry's JPK_VAT samples. (The store
// takes no JPK_V7 file yet: the corpus folders v7* are left out.)
TEST_F(AddDoc, TheDoorAdmitsWhatTheSchemasAcceptWithoutTheControlElements) {
    // Named "bad" in the corpus because a control element is missing, which the store accepts, so
    // these two are expected to go in.
    const QStringList onlyTheControlMissing = {"vat1/bad-missing-ctrl.xml", "vat3/bad-missing-zakupctrl.xml"};
    struct File {
        QString path;
        QString name;
        bool valid;
    };
    QList<File> files;
    const QString corpus = TestHome::fixturesDir() + "schema-corpus/";
    QDirIterator it(corpus, {"*.xml"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(corpus).relativeFilePath(path);
        if (!name.startsWith("vat"))
            continue;
        // The verdict comes from the file name: "good" at its start means valid. The name kept for
        // the list is relative to the corpus and includes the folder, as
        // "vat1/bad-missing-ctrl.xml" does.
        files.append({path, name,
                      it.fileInfo().fileName().startsWith("good") || onlyTheControlMissing.contains(name)});
    }
    // The samples are used only where a reference folder is configured; without it the corpus
    // alone has to satisfy the minimum below.
    if (const QString reference = TestHome::referenceDir(); !reference.isEmpty()) {
        QDirIterator samples(reference + "samples", {"*.xml"}, QDir::Files, QDirIterator::Subdirectories);
        while (samples.hasNext()) {
            const QString path = samples.next();
            files.append({path, samples.fileInfo().fileName(), true});
        }
    }
    // Without this minimum, a wrong path would leave the list empty and the loop would pass
    // without testing a file.
    ASSERT_GT(files.size(), 150);
    for (const File &f : files) {
        SCOPED_TRACE(f.name.toStdString());
        const QList<int> before = counts();
        TAddDoc add = addDoc();
        add.setConfirmDuplicate([](int) { return true; }); // variants of one document's rows
        const Failure failure = storeExpectingFailure(add, f.path);
        EXPECT_EQ(!failure.thrown, f.valid) << failure.message.toStdString();
        // A rejected file must be turned down as input, not fail by accident halfway, and must
        // leave no rows.
        if (failure.thrown) {
            EXPECT_TRUE(failure.refused) << failure.message.toStdString();
            EXPECT_EQ(counts(), before);
        }
    }
}

// A style sheet that fails fails the store: no error page is kept as a
// document's view.
TEST_F(AddDoc, AFailedViewFailsTheWholeStore) {
    const QString sheet = paths_->sPathXSL + "vat7.xsl";
    const QString saved = readText(sheet);
    // A well-formed style sheet that stops itself: xsl:message with terminate="yes" ends the
    // transformation as soon as the root is matched. The failure thus comes from running the
    // sheet, not from parsing it.
    writeText(sheet, "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                     "<xsl:template match=\"/\"><xsl:message terminate=\"yes\">zepsuty</xsl:message>"
                     "</xsl:template></xsl:stylesheet>");
    const QString file = copy("v3-a.xml");
    const QList<int> before = counts();
    TAddDoc add = addDoc();
    const Failure f = storeExpectingFailure(add, file);
    // Restored before the checks, since the sheet was overwritten in the folder the store reads
    // its style sheets from.
    writeText(sheet, saved);
    EXPECT_TRUE(f.thrown);
    // The file was fine and the view was not, so this is a failure and not a refusal; the message
    // names the style sheet.
    EXPECT_FALSE(f.refused);
    EXPECT_TRUE(f.message.contains("vat7.xsl")) << f.message.toStdString();
    EXPECT_EQ(counts(), before);
}
