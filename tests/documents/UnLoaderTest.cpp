/*
 * Stores JPK files through TAddDoc, exports them again with TXmlUnLoaderDBToDOM and compares rows,
 * header values, control totals or whole texts. The UnLoader tests share the suite's database,
 * which may already hold other documents, so a test refers to its own by the id that AddDocsToDB
 * returned. Several tests change stored rows with SQL between the store and the export, to set up
 * rows or gaps the fixtures lack. An unloader is made for one document id and then asked for a
 * saved file or for a DOM of a single record. The legacy test stands apart: it builds an old
 * database itself and lets the data module upgrade it.
 */
#include "DocumentsTestSupport.h"

#include "documents/AddDoc.h"
#include "documents/XmlUnLoaderDBToDOM.h"
#include "jpkxml/XmlValidator.h"
#include "shell/PathInit.h"
#include "store/FbEnvironment.h"
#include "store/SqlScript.h"
#include "store/UpgradeJPK.h"
#include "store/dmJPK.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimeZone>

using namespace doctest;

namespace {

// The underscore matters: K_19 is an amount, while a name such as KodUrzedu is not.
bool isAmount(const QString &name) {
    return name.startsWith(QLatin1String("K_"));
}

// Rows equal field by field; amounts as exact numbers ("100" is "100.00").
void expectSameRows(const QList<QMap<QString, QString>> &expected,
                    const QList<QMap<QString, QString>> &actual, const char *what) {
    // A fatal assertion ends only this helper, so the caller goes on to its next check. Without it
    // the loop could index past the end of a shorter actual list.
    ASSERT_EQ(expected.size(), actual.size()) << what;
    for (int r = 0; r < expected.size(); ++r) {
        // QMap returns its keys sorted, so this compares which elements a row has, not their order
        // in the file. It also catches an element added by the export, which the loop below would
        // not notice because it walks the expected keys.
        EXPECT_EQ(expected[r].keys(), actual[r].keys()) << what << " row " << r + 1;
        for (auto it = expected[r].cbegin(); it != expected[r].cend(); ++it) {
            const QString got = actual[r].value(it.key());
            if (isAmount(it.key()))
                EXPECT_EQ(TMoney::parse(it.value().toStdString()), TMoney::parse(got.toStdString()))
                    << what << " row " << r + 1 << " " << it.key().toStdString() << ": "
                    << it.value().toStdString() << " vs " << got.toStdString();
            else
                EXPECT_EQ(it.value(), got) << what << " row " << r + 1 << " " << it.key().toStdString();
        }
    }
}

// Adds the plus columns and subtracts the minus columns over the rows, skipping columns a row
// lacks. A column that is present must hold a readable amount, as the parse result is dereferenced
// unchecked. A purchase with K_44 2300.00 and K_47 -12.34 gives 2287.66.
TMoney sumOf(const QList<QMap<QString, QString>> &rows, const QStringList &plus, const QStringList &minus) {
    TMoney total;
    for (const auto &row : rows) {
        for (const QString &k : plus)
            if (row.contains(k))
                total += *TMoney::parse(row.value(k).toStdString());
        for (const QString &k : minus)
            if (row.contains(k))
                total -= *TMoney::parse(row.value(k).toStdString());
    }
    return total;
}

} // namespace

class UnLoader : public StoreTest {};

// merge -> store -> export keeps every row, amount and header value, and the
// rebuilt file is what the gateway's schema of its variant accepts.
TEST_F(UnLoader, RoundTripKeepsEverythingAndValidatesForEachVariant) {
    // The official schemas when the reference data is here; else the
    // program's own, which give the same verdicts (checked elsewhere).
    const QString reference = TestHome::referenceDir();
    const QString schemas = !reference.isEmpty() && QDir(reference + "xsd").exists()
                                ? QString(reference + "xsd/")
                                : QString(TestHome::sourceDir() + "data/xsd/");
    // parseXML is given a path and no variant, so one validator serves the three cases and has to
    // find the right schema from the file.
    auto validator = std::make_unique<TXmlValidator>(schemas);

    struct Case {
        int variant;
        QStringList files;
        QString od, to;
    };
    const Case cases[] = {{1, {"v1-a.xml", "v1-b.xml"}, "2016-07-01", "2016-07-31"},
                          {2, {"v2-a.xml", "v2-b.xml"}, "2017-03-01", "2017-03-31"},
                          {3, {"v3-a.xml", "v3-b.xml"}, "2018-01-01", "2018-01-31"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.variant);
        const QString merged = merge(c.files, c.od, c.to, QStringLiteral("merged-%1.xml").arg(c.variant));
        // The comparison starts from the merged file, so what the joiner does to the single
        // fixtures is not judged here.
        const JpkContent in = readJpk(merged);
        // Empty registers would let the row comparisons pass without comparing anything.
        ASSERT_FALSE(in.sales.isEmpty());
        ASSERT_FALSE(in.purchases.isEmpty());

        const int id = addDoc().AddDocsToDB(merged);
        const QString out = temp(QStringLiteral("out-%1.xml").arg(c.variant));
        TXmlUnLoaderDBToDOM unloader = unloaderOf(id);
        EXPECT_EQ(unloader.WariantFormularza(), c.variant);
        // SaveDocToXML returns the number of rows written from both registers together; 0 would
        // mean that it refused.
        EXPECT_EQ(unloader.SaveDocToXML(id, out), in.sales.size() + in.purchases.size())
            << unloader.errorText().toStdString();
        const JpkContent back = readJpk(out);

        // Header: every value as stored, the province as the file gave it and
        // the time the file was made (UTC) too.
        EXPECT_EQ(in.header, back.header);

        expectSameRows(in.sales, back.sales, "SprzedazWiersz");
        expectSameRows(in.purchases, back.purchases, "ZakupWiersz");

        // Control totals of the rebuilt file, to the grosz.
        const QStringList saleTax = {"K_16", "K_18", "K_20", "K_24", "K_26", "K_28",
                                     "K_30", "K_33", "K_35", "K_36", "K_37"};
        // Variants 2 and 3 also deduct K_39 from the sales tax. Their purchase tax columns sit one
        // number higher than those of variant 1 (K_44 for K_43, K_46 for K_45 and so on), with
        // K_50 added.
        const QStringList saleMinus = c.variant == 1 ? QStringList{"K_38"} : QStringList{"K_38", "K_39"};
        const QStringList purchaseTax = c.variant == 1
                                            ? QStringList{"K_43", "K_45", "K_46", "K_47", "K_48"}
                                            : QStringList{"K_44", "K_46", "K_47", "K_48", "K_49", "K_50"};
        EXPECT_EQ(back.ctrl.value("LiczbaWierszySprzedazy").toInt(), in.sales.size());
        // The expected total comes from the rows of the input, not of the rebuilt file, so an
        // amount lost on the way cannot go missing from both sides. Comparing text also pins the
        // two decimals.
        EXPECT_EQ(back.ctrl.value("PodatekNalezny").toStdString(),
                  sumOf(in.sales, saleTax, saleMinus).format(2));
        EXPECT_EQ(back.ctrl.value("LiczbaWierszyZakupow").toInt(), in.purchases.size());
        EXPECT_EQ(back.ctrl.value("PodatekNaliczony").toStdString(),
                  sumOf(in.purchases, purchaseTax, {}).format(2));

        QString why;
        // The maps compared above do not keep the order of elements, so a misplaced element would
        // show only here.
        EXPECT_TRUE(validator->parseXML(out, why))
            << schemas.toStdString() << ": " << why.toStdString() << "\n"
            << validator->GetValidationResultText().toStdString();
    }
}

// The layout: declaration, CR LF line ends, TAB indentation, element order.
TEST_F(UnLoader, WritesTheVariantsLayoutExactly) {
    const int id = addDoc().AddDocsToDB(merge({"v3-b.xml"}, "2018-01-01", "2018-01-31"));
    const QString out = temp("layout.xml");
    // The fixture brings one sale and one purchase, hence 2.
    ASSERT_EQ(unloaderOf(id).SaveDocToXML(id, out), 2);
    QString text = readText(out);
    // These two header values are not part of the layout being pinned. The pattern stops at the
    // next angle bracket, so it replaces the text alone and leaves the tags as written.
    text.replace(QRegularExpression("<DataWytworzeniaJPK>[^<]*<"), "<DataWytworzeniaJPK>X<");
    text.replace(QRegularExpression("<NazwaSystemu>[^<]*<"), "<NazwaSystemu>X<");
    // PodatekNalezny is 0.00 because K_21 is not among the tax columns. PodatekNaliczony is
    // 2300.00 - 12.34 = 2287.66, from K_44 and K_47 without the net amount in K_43.
    const QString expected = QString::fromUtf8(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
        "<JPK xmlns=\"http://jpk.mf.gov.pl/wzor/2017/11/13/1113/\">\r\n"
        "\t<Naglowek>\r\n"
        "\t\t<KodFormularza kodSystemowy=\"JPK_VAT (3)\" wersjaSchemy=\"1-1\">JPK_VAT</KodFormularza>\r\n"
        "\t\t<WariantFormularza>3</WariantFormularza>\r\n"
        "\t\t<CelZlozenia>0</CelZlozenia>\r\n"
        "\t\t<DataWytworzeniaJPK>X</DataWytworzeniaJPK>\r\n"
        "\t\t<DataOd>2018-01-01</DataOd>\r\n"
        "\t\t<DataDo>2018-01-31</DataDo>\r\n"
        "\t\t<NazwaSystemu>X</NazwaSystemu>\r\n"
        "\t</Naglowek>\r\n"
        "\t<Podmiot1>\r\n"
        "\t\t<NIP>5261040828</NIP>\r\n"
        "\t\t<PelnaNazwa>Hurtownia Łącz &amp; Syn Sp. z o.o.</PelnaNazwa>\r\n"
        "\t</Podmiot1>\r\n"
        "\t<SprzedazWiersz>\r\n"
        "\t\t<LpSprzedazy>1</LpSprzedazy>\r\n"
        "\t\t<NrKontrahenta>DE123456789</NrKontrahenta>\r\n"
        "\t\t<NazwaKontrahenta>Müller GmbH</NazwaKontrahenta>\r\n"
        "\t\t<AdresKontrahenta>Hauptstraße 1, Berlin</AdresKontrahenta>\r\n"
        "\t\t<DowodSprzedazy>FV/2/2018</DowodSprzedazy>\r\n"
        "\t\t<DataWystawienia>2018-01-20</DataWystawienia>\r\n"
        "\t\t<DataSprzedazy>2018-01-20</DataSprzedazy>\r\n"
        "\t\t<K_21>4500.50</K_21>\r\n"
        "\t</SprzedazWiersz>\r\n"
        "\t<SprzedazCtrl>\r\n"
        "\t\t<LiczbaWierszySprzedazy>1</LiczbaWierszySprzedazy>\r\n"
        "\t\t<PodatekNalezny>0.00</PodatekNalezny>\r\n"
        "\t</SprzedazCtrl>\r\n"
        "\t<ZakupWiersz>\r\n"
        "\t\t<LpZakupu>1</LpZakupu>\r\n"
        "\t\t<NrDostawcy>5260001246</NrDostawcy>\r\n"
        "\t\t<NazwaDostawcy>Biuro &lt;Rachunkowe&gt;</NazwaDostawcy>\r\n"
        "\t\t<AdresDostawcy>ul. Krótka 3, 00-001 Warszawa</AdresDostawcy>\r\n"
        "\t\t<DowodZakupu>12/2018</DowodZakupu>\r\n"
        "\t\t<DataZakupu>2018-01-25</DataZakupu>\r\n"
        "\t\t<K_43>10000.00</K_43>\r\n"
        "\t\t<K_44>2300.00</K_44>\r\n"
        "\t\t<K_47>-12.34</K_47>\r\n"
        "\t</ZakupWiersz>\r\n"
        "\t<ZakupCtrl>\r\n"
        "\t\t<LiczbaWierszyZakupow>1</LiczbaWierszyZakupow>\r\n"
        "\t\t<PodatekNaliczony>2287.66</PodatekNaliczony>\r\n"
        "\t</ZakupCtrl>\r\n"
        "</JPK>\r\n");
    EXPECT_EQ(text.toStdString(), expected.toStdString());
}

// A document keeps the subject data it was stored with: later stores of
// the same NIP (another name, another variant) change the company register,
// never how an earlier document rebuilds.
TEST_F(UnLoader, LaterStoresOfTheSameCompanyLeaveEarlierDocumentsAsTheyWere) {
    // The NIP of v1-a. The other fixtures have theirs replaced by it, so the three files are
    // stored as one company.
    const QString nip = "1132853869";
    const int v1 = addDoc().AddDocsToDB(copy("v1-a.xml"));
    const int v2 = addDoc().AddDocsToDB(variant("v2-a.xml", {{"7251801126", nip}}, "v2.xml"));
    auto rebuild = [&](int id) {
        const QString out = temp(QStringLiteral("doc-%1.xml").arg(id));
        TXmlUnLoaderDBToDOM unloader = unloaderOf(id);
        EXPECT_GT(unloader.SaveDocToXML(id, out), 0) << unloader.errorText().toStdString();
        return readText(out);
    };
    // Both texts are taken before the third store, as the state that the later exports must match.
    const QString before1 = rebuild(v1), before2 = rebuild(v2);
    EXPECT_TRUE(before1.contains(QString::fromUtf8("<etd:Wojewodztwo>mazowieckie</etd:Wojewodztwo>")));

    addDoc().AddDocsToDB(variant("v3-b.xml", {{"5261040828", nip}, {"Łącz", "Nowa Nazwa"}}, "v3.xml"));
    // The whole text is compared, creation time included, so that time has to come from the stored
    // document and not from the clock.
    EXPECT_EQ(rebuild(v1), before1);
    EXPECT_EQ(rebuild(v2), before2);
    // The register shows the latest data.
    EXPECT_TRUE(scalar("SELECT F_NAZWA_PEL FROM JPK_V_FIRMY WHERE F_NIP = ?", {nip})
                    .toString()
                    .contains("Nowa Nazwa"));
    // The v3 file describes the subject by NIP and PelnaNazwa alone, so the latest store leaves
    // the register without the district that v1 had supplied.
    EXPECT_TRUE(scalar("SELECT F_POWIAT FROM JPK_V_FIRMY WHERE F_NIP = ?", {nip}).toString().isEmpty());

    // The province as the Ministry's own sample writes it, or with a prefix:
    // kept as given, and the register finds the dictionary's name where
    // there is one.
    const struct {
        const char *given;
        QVariant key;
    } provinces[] = {{"WOJEWÓDZTWO", QVariant()}, {"woj. Mazowieckie", 14}, {"MAZOWIECKIE", 14}};
    // An invalid key means that the dictionary has no such province, so the register ends up
    // without one. 14 is the key of mazowieckie, which must be found in spite of the prefix and
    // the letter case.
    for (const auto &p : provinces) {
        const QString given = QString::fromUtf8(p.given);
        TAddDoc again = addDoc(); // the same rows each time: a second copy on purpose
        // Answering true lets the store go on, so there is a new document for this spelling to
        // rebuild.
        again.setConfirmDuplicate([](int) { return true; });
        const int id = again.AddDocsToDB(variant("v1-a.xml", {{"mazowieckie", given}}, "woj.xml"));
        EXPECT_TRUE(rebuild(id).contains("<etd:Wojewodztwo>" + given + "</etd:Wojewodztwo>")) << p.given;
        const QVariant key = scalar("SELECT WOJEWODZTWO FROM JPKFIRMY WHERE NIP = ?", {nip});
        // A database NULL may arrive as a null of some type, which does not equal an invalid
        // QVariant, so it is turned into one before the comparison.
        EXPECT_EQ(key.isNull() ? QVariant() : QVariant(key.toInt()), p.key) << p.given;
    }
}

TEST_F(UnLoader, RefusesWhatCannotBeRebuiltAndLeavesNoFile) {
    const QString out = temp("never.xml");
    {
        // Making an unloader for an unknown id is allowed; the refusal comes on saving, as a 0 and
        // a message that names the id.
        TXmlUnLoaderDBToDOM unloader = unloaderOf(999999);
        EXPECT_EQ(unloader.SaveDocToXML(999999, out), 0);
        EXPECT_TRUE(unloader.errorText().contains("999999"));
    }
    // JPK_VAT(1) needs the full Polish address (a document stored before
    // documents kept it may lack it).
    const int id = addDoc().AddDocsToDB(copy("v1-a.xml"));
    // One field is emptied and the other set to NULL, so both kinds of missing value have to be
    // caught and listed in the message.
    exec("UPDATE JPK_NAGLOWKI SET POWIAT = '', POCZTA = NULL WHERE ID_DOKUMENTU = ?", {id});
    TXmlUnLoaderDBToDOM unloader = unloaderOf(id);
    EXPECT_EQ(unloader.SaveDocToXML(id, out), 0);
    EXPECT_TRUE(unloader.errorText().contains("Powiat, Poczta")) << unloader.errorText().toStdString();
    // Covers both refusals, as they were given the same path.
    EXPECT_FALSE(QFile::exists(out));
    // A file that cannot be written is an error, not a refusal.
    exec("UPDATE JPK_NAGLOWKI SET POWIAT = 'p', POCZTA = 'q' WHERE ID_DOKUMENTU = ?", {id});
    // The same unloader is used after the row was filled again, so the save must read the header
    // anew. If it went by the earlier gaps, it would return 0 here instead of throwing.
    EXPECT_THROW(unloader.SaveDocToXML(id, temp("no/such/folder/x.xml")), std::runtime_error);
}

// Rows go out by Lp, rows of equal Lp in the order they were stored, both
// when the register was stored in Lp order and when it was not; enough rows
// that their places in the table run past what one byte of a record's key
// holds.
TEST_F(UnLoader, RowsComeOutByLpAndEqualLpInStoredOrder) {
    // The stored document supplies a valid header and one purchase; its sales are replaced in each
    // case below.
    const int id = addDoc().AddDocsToDB(merge({"v3-b.xml"}, "2018-01-01", "2018-01-31"));
    constexpr int kRows = 700;
    // In order: rows 0, 1 and 2 get Lp 1, row 3 gets Lp 2, and the n-th row written is the n-th
    // stored. Out of order: rows 0 to 349 get Lp 2 and rows 350 to 699 get Lp 1, so D350 comes out
    // first, D699 at n = 349 and D0 at n = 350.
    const struct {
        const char *name;
        int (*lp)(int row);
        int (*nthOut)(int n); // the stored row written n-th
    } cases[] = {
        {"stored in order", [](int row) { return row / 3 + 1; }, [](int n) { return n; }},
        {"stored out of order", [](int row) { return row < kRows / 2 ? 2 : 1; },
         [](int n) { return n < kRows / 2 ? n + kRows / 2 : n - kRows / 2; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM JPK_SPRZEDAZWIERSZE WHERE ID_DOKUMENTU = ?", {id});
        // DOWODSPRZEDAZY carries the insertion number, so the rebuilt file shows which stored row
        // landed in which place. Lp alone could not tell rows of equal Lp apart.
        for (int row = 0; row < kRows; ++row)
            exec("INSERT INTO JPK_SPRZEDAZWIERSZE (ID_DOKUMENTU, LPSPRZEDAZY, DOWODSPRZEDAZY, K_19, K_20) "
                 "VALUES (?, ?, ?, 100, 23)",
                 {id, c.lp(row), QStringLiteral("D%1").arg(row)});
        const QString out = temp("order.xml");
        TXmlUnLoaderDBToDOM unloader = unloaderOf(id);
        // More than kRows, because the purchase row is still there: 700 sales and 1 purchase make
        // 701.
        ASSERT_GT(unloader.SaveDocToXML(id, out), kRows) << unloader.errorText().toStdString();
        const JpkContent back = readJpk(out);
        ASSERT_EQ(back.sales.size(), kRows);
        int wrong = 0;
        // Reports at most three misplaced rows, since one shift in the order would otherwise
        // produce hundreds of messages. A single report already fails the test.
        for (int n = 0; n < kRows; ++n)
            if (back.sales[n].value("DowodSprzedazy") != QStringLiteral("D%1").arg(c.nthOut(n)) &&
                wrong++ < 3)
                ADD_FAILURE() << "row " << n << ": " << back.sales[n].value("DowodSprzedazy").toStdString();
        // 23 in K_20 for each of 700 rows gives 16100.00; the net 100 in K_19 does not count.
        EXPECT_EQ(back.ctrl.value("PodatekNalezny").toStdString(),
                  TMoney::fromUnits(23 * kRows, 0).format(2));
    }
}

// Stored texts are written as CleanText gives them, whichever road they
// take, and amounts to the grosz as stored, signs and small values too.
TEST_F(UnLoader, StoredTextsAndAmountsAreWrittenAsStored) {
    const int id = addDoc().AddDocsToDB(merge({"v3-b.xml"}, "2018-01-01", "2018-01-31"));
    // Mixes Polish letters, non-breaking and wide blanks at either end, runs of blanks, line
    // breaks and entity leftovers. The expected values come from CleanText itself, so this test
    // holds the export to CleanText, while UnLoaderText checks what CleanText gives.
    const char *const texts[] = {
        "Firma Sp. z o.o.",
        "Zażółć gęślą jaźń",
        "Łódź",
        "Nazwa\u00a0",
        "\u00a0Nazwa",
        "Nazwa\u3000",
        "A  B",
        "x\ty\r\nz",
        "amp;Firma",
        "Fo &amp; Syn",
        " spacja na brzegu ",
        "Volt;Camp;",
        "kropka.",
        "ą",
        "\u2003em",
    };
    // Seven amounts go round fifteen texts, so each is used at least twice. The one with 18 digits
    // has more than a double can hold exactly.
    const char *const amounts[] = {"0.05", "-0.05", "0", "-12.30", "9999999999999999.99", "-1234.5", "7"};
    exec("DELETE FROM JPK_SPRZEDAZWIERSZE WHERE ID_DOKUMENTU = ?", {id});
    // Amounts as literals: a bound text would reach a NUMERIC through a double.
    for (size_t i = 0; i < std::size(texts); ++i)
        exec(QStringLiteral(
                 "INSERT INTO JPK_SPRZEDAZWIERSZE (ID_DOKUMENTU, LPSPRZEDAZY, NAZWAKONTRAHENTA, K_19) "
                 "VALUES (?, ?, ?, %1)")
                 .arg(QLatin1String(amounts[i % std::size(amounts)])),
             {id, int(i + 1), QString::fromUtf8(texts[i])});
    const QString out = temp("texts.xml");
    TXmlUnLoaderDBToDOM unloader = unloaderOf(id);
    ASSERT_GT(unloader.SaveDocToXML(id, out), 0) << unloader.errorText().toStdString();
    const JpkContent back = readJpk(out);
    // Lp rises with the index, so row i of the export belongs to text i once the counts agree.
    ASSERT_EQ(back.sales.size(), qsizetype(std::size(texts)));
    for (size_t i = 0; i < std::size(texts); ++i) {
        const auto &row = back.sales[qsizetype(i)];
        EXPECT_EQ(row.value("NazwaKontrahenta").toStdString(),
                  TXmlUnLoaderDBToDOM::CleanText(QString::fromUtf8(texts[i])).toStdString())
            << texts[i];
        // format(2) sets the expected form: 0 becomes 0.00, 7 becomes 7.00 and -1234.5 becomes
        // -1234.50, while -0.05 has to keep its sign.
        EXPECT_EQ(row.value("K_19").toStdString(), TMoney::parse(amounts[i % std::size(amounts)])->format(2))
            << amounts[i % std::size(amounts)];
    }
}

TEST(UnLoaderText, CleanTextFoldsBreaksEntitiesAndBlanks) {
    // Repeated escaping is undone in full, down to one ampersand. Leftovers such as quot; and amp;
    // are dropped when they begin a word, and the gaps they leave must close too: "resztki quot; i
    // amp;" without them still has a double blank inside and one at the end, so the folding cannot
    // be finished before the removal.
    const std::pair<const char *, const char *> cases[] = {
        {"  Firma &amp; Syn ", "Firma & Syn"},
        {"Firma &amp;amp;amp; Syn", "Firma & Syn"},
        {"A\r\nB\tC", "A B C"},
        {"&quot;Cytat&quot; &lt;x&gt; &apos;y&apos;", "\"Cytat\" <x> 'y'"},
        {"resztki quot; i amp;", "resztki i"},
        {"amp;Firma", "Firma"},
        // Inside a word they are the text itself.
        {"Volt;Camp;", "Volt;Camp;"},
        {"Salt;Pepper", "Salt;Pepper"},
        {"dużo     spacji", "dużo spacji"},
        {"", ""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(TXmlUnLoaderDBToDOM::CleanText(QString::fromUtf8(in)).toStdString(), out) << in;
}

TEST_F(UnLoader, OneRowDocumentsFollowTheVariantAndTheColumnRules) {
    // The two documents are here to give the unloaders a variant each; the rows come from the
    // record built by hand below, not from the tables.
    const int id3 = addDoc().AddDocsToDB(merge({"v3-b.xml"}, "2018-01-01", "2018-01-31", "r3.xml"));
    const int id2 = addDoc().AddDocsToDB(merge({"v2-a.xml"}, "2017-03-01", "2017-03-31", "r2.xml"));

    QSqlRecord row;
    // Takes the column type from the value, so the null K_20 is still a text column of the record
    // and not an absent one.
    auto field = [&](const char *name, const QVariant &value) {
        QSqlField f(QString::fromLatin1(name), value.metaType());
        f.setValue(value);
        row.append(f);
    };
    field("ID_DOKUMENTU", id3);
    field("LPSPRZEDAZY", 7);
    field("NAZWAKONTRAHENTA", QString::fromUtf8("A &amp; B\r\nSp. j."));
    field("DATAWYSTAWIENIA", QDate(2018, 1, 5));
    field("K_19", QString("1234.5"));
    // A null amount and an empty one must both end up as no element.
    field("K_20", QVariant(QMetaType::fromType<QString>()));
    field("K_21", QString(""));

    TXmlUnLoaderDBToDOM v3 = unloaderOf(id3);
    // The single row comes wrapped in a JPK root, and toXml breaks lines with LF, unlike the CR LF
    // of a saved file.
    const QString sale3 = QString::fromUtf8(v3.GetDomSingleSale(row).toXml());
    // The root tag closes right after its default namespace, since variant 3 declares no etd
    // prefix.
    EXPECT_TRUE(sale3.contains("<JPK xmlns=\"http://jpk.mf.gov.pl/wzor/2017/11/13/1113/\">"))
        << sale3.toStdString();
    EXPECT_TRUE(sale3.contains("\n\t<SprzedazWiersz>\n\t\t<LpSprzedazy>7</LpSprzedazy>"))
        << sale3.toStdString();
    EXPECT_TRUE(sale3.contains("<NazwaKontrahenta>A &amp; B Sp. j.</NazwaKontrahenta>"));
    EXPECT_TRUE(sale3.contains("<DataWystawienia>2018-01-05</DataWystawienia>"));
    // K_19 followed directly by the closing tag shows that nothing was written for the two columns
    // without a value.
    EXPECT_TRUE(sale3.contains("<K_19>1234.50</K_19>\n\t</SprzedazWiersz>\n</JPK>"));
    EXPECT_FALSE(sale3.contains("K_20"));
    EXPECT_FALSE(sale3.contains("K_21"));
    // The key is a column of the table but not an element of the row, so it must be left out.
    EXPECT_FALSE(sale3.contains("ID_DOKUMENTU"));

    TXmlUnLoaderDBToDOM v2 = unloaderOf(id2);
    // The same record goes in as a purchase, so despite the variable's name the result is a
    // ZakupWiersz. The typ attribute appears in variant 2, while the variant 3 row above is
    // written without it.
    const QString sale2 = QString::fromUtf8(v2.GetDomSinglePurchase(row).toXml());
    EXPECT_TRUE(sale2.contains("xmlns:etd=")) << sale2.toStdString();
    EXPECT_TRUE(sale2.contains("<ZakupWiersz typ=\"G\">"));

    QSqlRecord send;
    for (const auto &[name, value] : {std::pair{"isSend", "Tak"}, std::pair{"nRef", "abc&1"}}) {
        QSqlField f(QString::fromLatin1(name), QMetaType::fromType<QString>());
        f.setValue(QString::fromLatin1(value));
        send.append(f);
    }
    // The record's field names become element names as they stand, and the ampersand in a value is
    // escaped.
    const QString info = QString::fromUtf8(v3.GetDomSendInfo(send).toXml());
    EXPECT_TRUE(info.contains("<SendInfo>\n\t\t<isSend>Tak</isSend>\n\t\t<nRef>abc&amp;1</nRef>"))
        << info.toStdString();
    // No row: the root alone.
    const QString none = QString::fromUtf8(v3.GetDomSubject(QSqlRecord()).toXml());
    EXPECT_FALSE(none.contains("Podmiot1"));
    // A key without a header: no namespaces at all, still well-formed.
    TXmlUnLoaderDBToDOM nothing = unloaderOf(999999);
    TXmlDocument parsed;
    EXPECT_TRUE(parsed.loadXML(nothing.GetDomSubject(send).toXml()));
}

// A database made before documents kept their subject data and before the
// columns took the schemas' whole range comes forward with its data: its
// documents rebuild as they did, from the company data of their time.
TEST(UnLoaderLegacy, DocumentsStoredBeforeTheUpgradeComeForwardAndRebuildAsBefore) {
    TestHome home(TestHome::Db::Base);
    {
        FbEnvironment::useFolder(home.file("fb/"));
        // The connection is used inside this block so that db and script are gone before
        // removeDatabase below, which requires that no QSqlDatabase object still uses the name.
        QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", "legacy");
        db.setDatabaseName(home.file("TALIRON.GDB"));
        db.setUserName("SYSDBA");
        // The inserted texts are UTF-8 with Polish letters, so the connection has to use that
        // character set.
        db.setConnectOptions("ISC_DPB_LC_CTYPE=UTF8");
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        TSqlScript script(db);
        const QString sql = home.file("sql/");
        const QString before = TestHome::fixturesDir() + "store/";
        // The scripts run in list order. The two before-snapshot ones come from the fixtures and
        // give their tables the old form; the others are taken from the program folder.
        const QStringList scripts = {sql + "slo_woj.sql",
                                     sql + "slo_woj_insert.sql",
                                     sql + "us.sql",
                                     sql + "us_insert.sql",
                                     sql + "view.sql",
                                     sql + "html.sql",
                                     before + "jpk-before-snapshot.sql",
                                     before + "sumy-before-snapshot.sql",
                                     sql + "vat7.sql"};
        for (const QString &file : scripts)
            ASSERT_TRUE(script.runFile(file)) << file.toStdString();
        // The company and both documents go in with ID -1, and later statements look the keys up:
        // MIN(ID) for the variant 1 document, MAX(ID) for variant 3. This relies on the database
        // replacing -1 with rising keys. The subject's name and address are put in JPKFIRMY alone,
        // so the upgrade has to carry them over to the documents.
        ASSERT_TRUE(script.runText(QString::fromUtf8(
            "INSERT INTO SLO_US(ID, NUMER_EDEK) VALUES (500, '5000');\n"
            "INSERT INTO JPKFIRMY (ID, NIP, NAZWA_PEL, NAZWA_SKR, REGON, KOD_KRAJU, WOJEWODZTWO, POWIAT, "
            "GMINA, "
            "ULICA, NR_DOMU, MIEJSCOWOSC, KOD_POCZTOWY, POCZTA, ID_US, EMAIL) SELECT -1, '1132853869', "
            "'Sosna "
            "Sp. j.', 'Sosna', '012345678', 'PL', 14, 'warszawski zachodni', 'Łomianki', 'Warszawska', "
            "'15A', "
            "'Łomianki', '05-092', 'Łomianki', ID, 'biuro@sosna.pl' FROM SLO_US WHERE NUMER_EDEK = '1435';\n"
            "INSERT INTO JPKDOKUMENTY (ID, ID_FIRMA, OKRES_OD, OKRES_DO, TYP, DATA_UTWORZENIA, "
            "CZY_ZAZNACZONO) "
            "SELECT -1, MAX(ID), '2016-07-01', '2016-07-31', 'vat', '2018-03-01 12:30:00', 0 FROM JPKFIRMY;\n"
            "INSERT INTO JPKDOKUMENTY (ID, ID_FIRMA, OKRES_OD, OKRES_DO, TYP, DATA_UTWORZENIA, "
            "CZY_ZAZNACZONO) "
            "SELECT -1, MAX(ID), '2018-01-01', '2018-01-31', 'vat', '2018-07-01 08:00:00', 0 FROM JPKFIRMY;\n"
            "INSERT INTO JPK_NAGLOWKI (ID_DOKUMENTU, KODFORMULARZA, WERSJASCHEMY, KODSYSTEMOWY, "
            "WARIANTFORMULARZA, CELZLOZENIA, DOMYSLNYKODWALUTY) SELECT MIN(ID), 'JPK_VAT', '1-0', 'JPK_VAT "
            "(1)', "
            "1, '1', 'PLN' FROM JPKDOKUMENTY;\n"
            "INSERT INTO JPK_NAGLOWKI (ID_DOKUMENTU, KODFORMULARZA, WERSJASCHEMY, KODSYSTEMOWY, "
            "WARIANTFORMULARZA, CELZLOZENIA, NAZWASYSTEMU) SELECT MAX(ID), 'JPK_VAT', '1-1', 'JPK_VAT (3)', "
            "3, "
            "'0', 'System' FROM JPKDOKUMENTY;\n"
            "INSERT INTO JPK_SPRZEDAZWIERSZE (ID_DOKUMENTU, LPSPRZEDAZY, DOWODSPRZEDAZY, NAZWAKONTRAHENTA, "
            "ADRESKONTRAHENTA, DATAWYSTAWIENIA, K_19, K_20) SELECT MIN(ID), 1, 'FV/1', 'Nabywca', 'Adres', "
            "'2016-07-05', 100, 23.005 FROM JPKDOKUMENTY;\n"
            "INSERT INTO JPK_SPRZEDAZWIERSZE (ID_DOKUMENTU, LPSPRZEDAZY, NRKONTRAHENTA, DOWODSPRZEDAZY, "
            "NAZWAKONTRAHENTA, ADRESKONTRAHENTA, DATAWYSTAWIENIA, K_19, K_20) SELECT MAX(ID), 1, 'brak', "
            "'FV/2', "
            "'Nabywca', 'Adres', '2018-01-05', 9999999.99, 2299999.99 FROM JPKDOKUMENTY;\n")));
        EXPECT_TRUE(script.failures().isEmpty()) << script.failures().join("\n").toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase("legacy");

    TPathInit paths(home.path());
    TdmJPK dm;
    // Building the data module has already run the upgrade, so its outcome can be asked for at
    // once.
    ASSERT_TRUE(dm.isDBOK()) << dm.upgradeFailures().join("\n").toStdString();
    EXPECT_TRUE(dm.upgradeFailures().isEmpty()) << dm.upgradeFailures().join("\n").toStdString();
    QSqlQuery q(dm.Connection());
    // Rising ID puts the variant 1 document at ids[0] and the variant 3 one at ids[1], which the
    // checks below rely on.
    ASSERT_TRUE(q.exec("SELECT ID FROM JPKDOKUMENTY ORDER BY ID"));
    QList<int> ids;
    while (q.next())
        ids << q.value(0).toInt();
    ASSERT_EQ(ids.size(), 2);
    // Builds the unloader on this test's own connection, as the StoreTest helpers work on the
    // suite's database. The text is read before the temporary folder disappears at the end of the
    // call.
    auto rebuild = [&](int id) {
        QTemporaryDir dir;
        const QString out = dir.filePath("out.xml");
        TXmlUnLoaderDBToDOM unloader(id, dm.Connection());
        EXPECT_GT(unloader.SaveDocToXML(id, out), 0) << unloader.errorText().toStdString();
        return readText(out);
    };
    // The old document has only DATA_UTWORZENIA, a time without a zone. The export must take it as
    // local time and write UTC: in a zone one hour ahead, 12:30 becomes 11:30:00Z. Using the
    // system's zone keeps the expectation right wherever the test runs.
    QDateTime stored(QDate(2018, 3, 1), QTime(12, 30), QTimeZone::systemTimeZone());
    const QString made = stored.toUTC().toString("yyyy-MM-dd'T'HH:mm:ss") + "Z";
    const QString v1 = rebuild(ids[0]);
    // The province was stored as key 14, so its name comes from the dictionary, in capitals. K_20
    // went in as 23.005 and comes out rounded to the grosz as 23.01, and the control total has to
    // agree with the rounded amount.
    for (const char *part :
         {"<etd:PelnaNazwa>Sosna Sp. j.</etd:PelnaNazwa>", "<etd:REGON>012345678</etd:REGON>",
          "<etd:Wojewodztwo>MAZOWIECKIE</etd:Wojewodztwo>", "<etd:Gmina>Łomianki</etd:Gmina>",
          "<KodUrzedu>1435</KodUrzedu>", "<K_20>23.01</K_20>", "<PodatekNalezny>23.01</PodatekNalezny>"})
        EXPECT_TRUE(v1.contains(QString::fromUtf8(part))) << part << "\n" << v1.toStdString();
    EXPECT_TRUE(v1.contains("<DataWytworzeniaJPK>" + made + "</DataWytworzeniaJPK>")) << v1.toStdString();
    const QString v3 = rebuild(ids[1]);
    // The company has an e-mail on record, yet the rebuilt subject must end right after the name.
    EXPECT_TRUE(v3.contains("<PelnaNazwa>Sosna Sp. j.</PelnaNazwa>\r\n\t</Podmiot1>")) << v3.toStdString();
    EXPECT_TRUE(v3.contains("<K_19>9999999.99</K_19>"));

    // A later store of the company changes neither.
    {
        QTemporaryDir dir;
        // Gives the fixture the old company's NIP, so that its store updates that company's
        // register entry.
        QString text = readText(fixture("v3-b.xml")).replace("5261040828", "1132853869");
        text.replace(QString::fromUtf8("Hurtownia Łącz"), "Inna Nazwa");
        writeText(dir.filePath("v3.xml"), text);
        TAddDoc(dm.Connection(), paths.sPathXSD, paths.sPathXSL).AddDocsToDB(dir.filePath("v3.xml"));
    }
    // If the export still took the subject from the register, the new name would show up here.
    EXPECT_EQ(rebuild(ids[0]), v1);
    EXPECT_EQ(rebuild(ids[1]), v3);
    // And the upgrade has nothing more to do.
    TUpgradeJPK again(dm.Connection(), true);
    EXPECT_TRUE(again.IsUpgradeOk());
    // The list is checked as well as the flag, because a script that ran again without an error
    // could still leave the flag true.
    EXPECT_TRUE(again.scriptsRun().isEmpty()) << again.scriptsRun().join(",").toStdString();
}
