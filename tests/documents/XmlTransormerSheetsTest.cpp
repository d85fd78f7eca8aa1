// The program's style sheets on the documents they receive: every variant,
// the stored summary documents and whole files alike, exact amounts, and
// large registers kept short.
#include "XsltTestSupport.h"

#include "documents/XmlTransormer.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace xslttest;

namespace {

// Runs the style sheets over fixtures of three variants, small documents built in place and a
// large generated register, then checks the text a reader would see. render turns sheet names into
// paths and transforms the document; visibleText reduces the page to one line, so expected strings
// are labels and values joined by single blanks. Several tests render the same data twice, from a
// stored extract and from the whole file, and expect the same figures. The constant below is the
// wording by which a failed transformation is recognised.
const QString kFailed = QStringLiteral("Tworzenie podglądu nie powiodło się");

// An amount as visibleText shows it (its no-break spaces folded to blanks).
QString zl(const char *text) {
    return QString::fromUtf8(text);
}

QString render(const TXmlDocument &doc, const QStringList &sheets) {
    // Each call gets its own transformer, so no state passes from one rendering to the next. The
    // sheets keep the order in which the caller lists them.
    TXmlTransormer t;
    QStringList paths;
    for (const QString &s : sheets)
        paths << sheet(s);
    return t.TransformXMLToHTML(doc, paths);
}

QString render(const TXmlDocument &doc, const QString &sheetName) {
    return render(doc, QStringList{sheetName});
}

// The page without its markup, blanks folded: what a reader sees.
QString visibleText(const QString &html) {
    QString body = TXmlTransormer::ExtractBody(html);
    // Tags go before the entities are decoded; otherwise text such as "&lt;b&gt;" would turn into
    // a tag and vanish. Each tag leaves a blank, so neighbouring cells "<td>19</td><td>7,00</td>"
    // read "19 7,00" and not "197,00".
    body.replace(QRegularExpression(QStringLiteral("<[^>]*>")), QStringLiteral(" "));
    body.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    body.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    body.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    // simplified() counts the no-break space as white space, which is why "2 866,31" can be
    // written with an ordinary blank in the expectations.
    return body.simplified();
}

TXmlDocument merged(int variant) {
    return load(fixture(QStringLiteral("merged-v%1.xml").arg(variant)));
}

const QStringList kVat7Parts = {QStringLiteral("vat7-head.xsl"), QStringLiteral("vat7-sale.xsl"),
                                QStringLiteral("vat7-purchase.xsl")};

} // namespace

// Every sheet on every input it receives: a page, never the error page,
// one <body> without attributes (the stored fragments are cut at it).
TEST(XmlTransormerSheetsTest, EveryPageRendersWithAPlainBody) {
    for (const Page &page : pages()) {
        SCOPED_TRACE(page.name.toStdString());
        const QString html = render(page.input(), page.sheets);
        EXPECT_FALSE(html.contains(kFailed)) << visibleText(html).toStdString();
        // The pattern matches a body tag with or without attributes. Exactly one match, together
        // with the plain "<body>" required next, proves that the single tag carries no attributes.
        EXPECT_EQ(html.count(QRegularExpression(QStringLiteral("<body[\\s>]"))), 1);
        EXPECT_TRUE(html.contains(QStringLiteral("<body>")));
        EXPECT_FALSE(TXmlTransormer::ExtractBody(html).trimmed().isEmpty());
        // A lower-case "błąd" would turn a VAT-7 preview into the low-memory page.
        EXPECT_FALSE(html.contains(QStringLiteral("błąd")));
    }
}

TEST(XmlTransormerSheetsTest, HeaderShowsEveryVariantsFields) {
    struct Case {
        int variant;
        // Each text is searched for on its own, so the order of this list does not matter and a
        // failure names the missing text.
        std::vector<const char *> shown;
    };
    const Case cases[] = {
        {1,
         {"JPK_VAT (kod systemowy JPK_VAT (1), wersja schematu 1-0)", "1 – złożenie JPK_VAT po raz pierwszy",
          "2016-07-01 – 2016-07-31 (lipiec 2016)", "2016-08-01 10:20:30 UTC",
          "0202 – URZĄD SKARBOWY W BOLESŁAWCU", "8990000000", "Sklep Spożywczy Ala Kowalska", "123456785",
          "PL – POLSKA", "59-700 Bolesławiec"}},
        {2,
         {"2 – korekta", "2017-02-01 – 2017-02-28 (luty 2017)", "PLN", "1471 –", "9512345674",
          "Zakład Stolarski Jan Nowak", "12a / 4", "02-495 Warszawa"}},
        {3,
         {"0 – złożenie JPK_VAT po raz pierwszy", "(styczeń 2018)", "Księgowość Próbna", "5261040828",
          "Piekarnia „Pod Kłosem” Sp. z o.o. & Wspólnicy", "biuro@przyklad.pl"}},
    };
    for (const Case &c : cases) {
        const TXmlDocument file = merged(c.variant);
        // The stored header document and the whole file give one page.
        const QString stored = visibleText(render(headerDocument(file), QStringLiteral("jpk-Head.xsl")));
        const QString preview = visibleText(render(file, QStringLiteral("jpk-head.xsl")));
        EXPECT_EQ(stored, preview);
        // Only the stored page is searched, because the comparison above already ties the preview
        // to the same text.
        for (const char *text : c.shown)
            EXPECT_TRUE(stored.contains(QString::fromUtf8(text))) << c.variant << ": " << text;
    }
    // Variant 3 has no address; variants 1 and 2 have no e-mail.
    EXPECT_FALSE(visibleText(render(merged(3), QStringLiteral("jpk-head.xsl")))
                     .contains(QStringLiteral("Adres podmiotu")));
}

// The VAT-7 totals equal the control totals of the files, in each variant,
// from the stored totals document and from the rows of the file.
TEST(XmlTransormerSheetsTest, Vat7TotalsFollowTheVariantsFields) {
    struct Case {
        int variant;
        const char *due;
        const char *input;
        // The balance is written without a sign; the wording tells which side is larger. Variant 1
        // gives 7,00 - 5,50 = 1,50 to pay, while variant 2 gives 214,50 - 430,00, shown as 215,50
        // under the opposite label.
        const char *balance;
        const char *balanceText;
    };
    const Case cases[] = {
        {1, "7,00", "5,50", "1,50", "Nadwyżka podatku należnego nad naliczonym (do wpłaty)"},
        {2, "214,50", "430,00", "215,50", "Nadwyżka podatku naliczonego nad należnym"},
        {3, "2 866,31", "4 771,66", "1 905,35", "Nadwyżka podatku naliczonego nad należnym"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.variant);
        const TXmlDocument file = merged(c.variant);
        // The totals are matched as one unbroken string, so the check also fixes their order and
        // that nothing stands between a label and its amount.
        const QString expected =
            QStringLiteral("Podatek należny (razem z części C) %1 "
                           "Podatek naliczony do odliczenia (razem z części D) %2 %3 %4")
                .arg(zl(c.due), zl(c.input), QString::fromUtf8(c.balanceText), zl(c.balance));
        // The stored totals document goes through a single sheet, the whole file through the three
        // part sheets; both routes must end in the same string.
        const QString stored = visibleText(render(vat7Document(file), QStringLiteral("vat7.xsl")));
        const QString preview = visibleText(render(file, kVat7Parts));
        EXPECT_TRUE(stored.contains(expected)) << stored.toStdString();
        EXPECT_TRUE(preview.contains(expected)) << preview.toStdString();
    }
    // The database keeps variant 1 purchase amounts in the later numbering
    // (K_42 stored as K_43 and so on); documents built from it give the same
    // totals.
    QByteArray stored = vat7Document(merged(1)).toXml();
    // The loop must run downwards. Going up, K_42 would become K_43, then be caught again as K_43,
    // and every field would end up as K_49. The trailing ">" lets one replacement serve both the
    // opening and the closing tag.
    for (int k = 48; k >= 42; --k)
        stored.replace(QByteArray("K_" + QByteArray::number(k) + ">"),
                       QByteArray("K_" + QByteArray::number(k + 1) + ">"));
    TXmlDocument renumbered;
    ASSERT_TRUE(renumbered.loadXML(stored));
    // 5,50 is the input tax expected for variant 1 in the table above, so the shift of field
    // numbers must not change the sum.
    EXPECT_TRUE(visibleText(render(renumbered, QStringLiteral("vat7.xsl")))
                    .contains(QStringLiteral("Podatek naliczony do odliczenia (razem z części D) 5,50")));
    TXmlDocument row;
    ASSERT_TRUE(
        row.loadXML("<JPK xmlns=\"http://jpk.mf.gov.pl/wzor/2016/03/09/03094/\"><ZakupWiersz typ=\"G\">"
                    "<LpZakupu>1</LpZakupu><K_43>100.00</K_43><K_44>23.00</K_44><K_49>1.00</K_49>"
                    "</ZakupWiersz></JPK>"));
    const QString card = visibleText(render(row, QStringLiteral("jpk-list-doc-purchase.xsl")));
    EXPECT_TRUE(card.contains(QStringLiteral("K_43 Kwota netto – Nabycie towarów i usług zaliczanych")));
    // Only the tax fields count: K_44 with 23.00 and K_49 with 1.00 make 24,00, while the net
    // amount of 100.00 in K_43 stays out.
    EXPECT_TRUE(card.contains(QStringLiteral("Podatek naliczony z tego wiersza 24,00")));

    // Positions: variant 3 sums K_19 over its rows (12345.67 - 100.00), shows
    // K_39 only from variant 2 on, and numbers the totals 40 and 41.
    const QString v3 = visibleText(render(merged(3), QStringLiteral("vat7.xsl")));
    EXPECT_TRUE(v3.contains(QStringLiteral("19 %1 20 %2").arg(zl("12 245,67"), zl("2 816,50"))));
    // Position 41 repeats the tax due listed for variant 3 in the table above, so the numbered
    // line and the closing summary must agree.
    EXPECT_TRUE(v3.contains(QStringLiteral("40 %1 41 %2").arg(zl("18 245,77"), zl("2 866,31"))));
    EXPECT_TRUE(v3.contains(QStringLiteral("paliw silnikowych")));
    EXPECT_FALSE(visibleText(render(merged(1), QStringLiteral("vat7.xsl")))
                     .contains(QStringLiteral("paliw silnikowych")));
}

TEST(XmlTransormerSheetsTest, ControlTotalsAreCheckedAgainstTheRowsOfAFile) {
    for (int variant = 1; variant <= 3; ++variant) {
        const QString page = visibleText(render(merged(variant), QStringLiteral("jpk-sum-control.xsl")));
        // Two matches are expected because the sales and the purchase register are each checked on
        // their own.
        EXPECT_EQ(page.count(QStringLiteral("√ sumy kontrolne zgodne z wierszami")), 2) << variant;
        // The stored control document has no rows to check against.
        const QString stored =
            visibleText(render(controlDocument(merged(variant)), QStringLiteral("jpk-sum-control.xsl")));
        EXPECT_FALSE(stored.contains(QStringLiteral("Zgodność"))) << variant;
    }
    QByteArray wrong = merged(3).toXml();
    // The control total is lowered by a single 0.01, so the comparison has to be exact. The
    // replacement relies on toXml writing the element exactly like this; if the text did not
    // match, the document would stay correct and the expectation below would fail.
    wrong.replace("<PodatekNalezny>2866.31</PodatekNalezny>", "<PodatekNalezny>2866.30</PodatekNalezny>");
    TXmlDocument doc;
    ASSERT_TRUE(doc.loadXML(wrong));
    const QString page = visibleText(render(doc, QStringLiteral("jpk-sum-control.xsl")));
    // The message reports what the rows really add up to, 3 rows and 2 866,31, and not the altered
    // control total.
    EXPECT_TRUE(
        page.contains(QStringLiteral("╳ wiersze pliku dają 3 wierszy i podatek %1 zł").arg(zl("2 866,31"))));

    // A document without registers says so.
    const QString empty =
        visibleText(render(headerDocument(merged(3)), QStringLiteral("jpk-sum-control.xsl")));
    EXPECT_TRUE(empty.contains(QStringLiteral("Dokument nie zawiera wierszy ewidencji sprzedaży.")));
    EXPECT_TRUE(empty.contains(QStringLiteral("Dokument nie zawiera wierszy ewidencji zakupu.")));
}

TEST(XmlTransormerSheetsTest, OneRowDocumentsShowTheRowWithTheMeaningOfItsFields) {
    const QString sale = visibleText(
        render(load(fixture(QStringLiteral("sale-row-v3.xml"))), QStringLiteral("jpk-list-doc-sale.xsl")));
    EXPECT_TRUE(
        sale.contains(QStringLiteral("Dowód sprzedaży FV/17/01/2018 Wiersz nr 17 ewidencji sprzedaży VAT")));
    EXPECT_TRUE(sale.contains(QStringLiteral("Nazwa kontrahenta Hurtownia Zbożowa S.A. & Syn")));
    EXPECT_TRUE(sale.contains(
        QStringLiteral("K_19 Kwota netto – Dostawa towarów oraz świadczenie usług na terytorium "
                       "kraju, opodatkowane stawką 22% albo 23% (poz. 19) %1")
            .arg(zl("1 234 567,89"))));
    // The tax agrees with the net amount above: 23% of 1 234 567,89 is 283 950,6147, or 283 950,61
    // after rounding.
    EXPECT_TRUE(sale.contains(QStringLiteral("Podatek należny z tego wiersza %1").arg(zl("283 950,61"))));
    // Groups of digits are held together by no-break spaces.
    const QString nbsp(QChar(0x00A0));
    // This check needs the raw HTML, since visibleText would fold the no-break spaces into blanks.
    // The page must hold the character itself; an entity in its place would not match.
    EXPECT_TRUE(
        render(load(fixture(QStringLiteral("sale-row-v3.xml"))), QStringLiteral("jpk-list-doc-sale.xsl"))
            .contains(QStringLiteral("1") + nbsp + QStringLiteral("234") + nbsp + QStringLiteral("567,89")));

    const QString purchase = visibleText(render(load(fixture(QStringLiteral("purchase-row-v2.xml"))),
                                                QStringLiteral("jpk-list-doc-purchase.xsl")));
    EXPECT_TRUE(purchase.contains(QStringLiteral("Data wpływu dowodu zakupu 2017-02-06")));
    // A negative correction must keep its minus sign next to the amount.
    EXPECT_TRUE(
        purchase.contains(QStringLiteral("K_47 Korekta podatku naliczonego – Korekta podatku naliczonego od "
                                         "nabycia środków trwałych (poz. 47) -100,00")));
    EXPECT_TRUE(purchase.contains(QStringLiteral("Podatek naliczony z tego wiersza %1").arg(zl("2 200,00"))));
}

TEST(XmlTransormerSheetsTest, SendInformationAndCompanyCard) {
    const QString sent = visibleText(
        render(load(fixture(QStringLiteral("sendinfo-sent.xml"))), QStringLiteral("jpk-send.xsl")));
    // One string spans all the fields, so their order is checked along with their values.
    EXPECT_TRUE(sent.contains(
        QStringLiteral("Dokument wysłany √ Tak Data i czas wysłania 2018-02-12 14:05:09 "
                       "Numer referencyjny a1b2c3d4e5f60718293a4b5c6d7e8f90 Bramka produkcyjna")));
    const QString unsent = visibleText(
        render(load(fixture(QStringLiteral("sendinfo-unsent.xml"))), QStringLiteral("jpk-send.xsl")));
    EXPECT_TRUE(unsent.contains(QStringLiteral("Dokument wysłany Nie")));
    // Without a sending there is no reference number, and its label must disappear as well, not
    // stand empty.
    EXPECT_FALSE(unsent.contains(QStringLiteral("Numer referencyjny")));

    const QString card = visibleText(
        render(load(fixture(QStringLiteral("subject-v2.xml"))), QStringLiteral("jpk-subject.xsl")));
    // startsWith demands that the company name and tax number open the body, with no other visible
    // text before them.
    EXPECT_TRUE(card.startsWith(QStringLiteral("Zakład Stolarski Jan Nowak NIP 9512345674")));
    EXPECT_TRUE(card.contains(QStringLiteral("Urząd skarbowy 1471 – ")));
    EXPECT_TRUE(card.contains(QStringLiteral("Adres e-mail stolarz@przyklad.pl")));
    TXmlDocument none;
    // An empty root without a namespace is still well-formed, so loading succeeds and the sheet
    // itself has to handle the absence of company data.
    ASSERT_TRUE(none.loadXML("<JPK/>"));
    EXPECT_TRUE(visibleText(render(none, QStringLiteral("jpk-subject.xsl")))
                    .contains(QStringLiteral("Brak danych firmy.")));
}

// A summary document of header, taxpayer and control totals only, as a
// caller builds it instead of handing over a large file.
TEST(XmlTransormerSheetsTest, SummaryDocumentsServeThePreview) {
    TXmlDocument summary = headerDocument(merged(2));
    const TXmlDocument control = controlDocument(merged(2));
    // The nodes belong to the control document, which frees them, so deep copies are attached
    // instead; passing the summary's document makes the copies belong to it. The source list stays
    // untouched, which keeps n->next valid. xmlAddChild may merge a text node into its neighbour
    // and free the copy, so the copy must not be used afterwards.
    for (xmlNodePtr n = control.documentElement()->children; n; n = n->next)
        xmlAddChild(summary.documentElement(), xmlDocCopyNode(n, summary.get(), 1));
    const QString sums = visibleText(render(summary, QStringLiteral("jpk-sum-control.xsl")));
    EXPECT_TRUE(sums.contains(QStringLiteral("Podatek należny w zł")));
    EXPECT_TRUE(sums.contains(QStringLiteral("214,50")));
    EXPECT_TRUE(sums.contains(QStringLiteral("9512345674")));
    // The summary has no register rows, yet the three part sheets must still give a proper page
    // with the taxpayer's name.
    const QString vat7 = visibleText(render(summary, kVat7Parts));
    EXPECT_FALSE(vat7.contains(kFailed));
    EXPECT_TRUE(vat7.contains(QStringLiteral("Zakład Stolarski Jan Nowak")));
}

TEST(XmlTransormerSheetsTest, LargeRegistersAreNeverRenderedWhole) {
    const int rows = 1200;
    TXmlDocument big;
    ASSERT_TRUE(big.loadXML(largeJpk(rows)));

    const QString list = render(big, QStringLiteral("jpk-list-doc-sale.xsl"));
    // The angle brackets tie the match to a whole cell, so a longer number beginning with the same
    // digits cannot satisfy it. Finding 500 but not 501 pins the limit exactly.
    EXPECT_TRUE(list.contains(QStringLiteral(">FV/500<")));
    EXPECT_FALSE(list.contains(QStringLiteral(">FV/501<")));
    EXPECT_TRUE(visibleText(list).contains(QStringLiteral("Liczba wierszy: 1200 – pokazano pierwsze 500")));

    const QString tree = visibleText(render(big, QStringLiteral("tree-view.xsl")));
    // Leaving out 1180 of the 1200 sales rows means 20 are shown; 580 left out fits 600 purchase
    // rows under the same limit.
    EXPECT_TRUE(tree.contains(QStringLiteral("… pominięto kolejne elementy SprzedazWiersz: 1180")));
    EXPECT_TRUE(tree.contains(QStringLiteral("… pominięto kolejne elementy ZakupWiersz: 580")));
    // An element of another name is still listed, so shortening a long run of rows does not cut
    // off the rest of the tree.
    EXPECT_TRUE(tree.contains(QStringLiteral("ZakupCtrl")));

    // The totals still cover every row, exactly: 1200 x 100.10 and 1200 x 23.01.
    const QString vat7 = visibleText(render(big, kVat7Parts));
    // With only the 500 listed rows the first sum would be 50 050,00, so this figure shows that
    // the display limit does not reach the totals.
    EXPECT_TRUE(vat7.contains(QStringLiteral("19 %1 20 %2").arg(zl("120 120,00"), zl("27 612,00"))));
}
