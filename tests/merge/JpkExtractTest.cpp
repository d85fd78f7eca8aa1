// The small documents the preview and the document list are made from.

#include "MergeTestSupport.h"

#include "jpkxml/XmlFinder.h"
#include "merge/JpkExtract.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mergetest;

namespace {
// The expected numbers in these tests come from this fixture: three sale rows, one purchase row,
// and a control tax of 0.00 although the sale rows add up to 28.00.
const QString V3 = QStringLiteral("merge/zero-pairs-v3/in-1.xml");

int count(const TXmlDocument &doc, const char *name) {
    return TXmlFinder().GetNodeCount(&doc, QLatin1String(name));
}
QString value(const TXmlDocument &doc, const char *name) {
    return TXmlFinder().GetNodeValue(&doc, QLatin1String(name));
}
} // namespace

TEST(JpkExtract, TotalsRowHoldsExactSumsOfEveryAmount) {
    TXmlDocument doc;
    TJpkExtract::Result r;
    QString error;
    // An ASSERT, because doc and r are read below and mean nothing after a failed build.
    ASSERT_TRUE(TJpkExtract::build(fixture(V3), doc, TJpkExtract::What::Totals, &r, &error))
        << error.toStdString();
    // Counts the rows of the source file, not of doc, which holds a single sale row in this mode.
    EXPECT_EQ(r.saleCount, 3);
    EXPECT_EQ(r.purchaseCount, 1);
    // Header and subject as in the file, in its namespace.
    EXPECT_EQ(value(doc, "NIP"), QStringLiteral("5261040828"));
    EXPECT_EQ(value(doc, "DataOd"), QStringLiteral("2018-02-01"));
    EXPECT_EQ(
        TXmlFinder().GetAttributeValue(&doc, QStringLiteral("KodFormularza"), QStringLiteral("kodSystemowy")),
        QStringLiteral("JPK_VAT (3)"));
    // The lookups go by plain element names, so the namespace is checked on the serialized text.
    const QString xml = QString::fromUtf8(doc.toXml());
    EXPECT_TRUE(xml.contains(QStringLiteral("xmlns=\"http://jpk.mf.gov.pl/wzor/2017/11/13/1113/\"")));
    // One row per kind with the totals; the control elements as the file has them.
    EXPECT_EQ(count(doc, "SprzedazWiersz"), 1);
    EXPECT_EQ(count(doc, "ZakupWiersz"), 1);
    // Amounts are compared as text, so the two decimals matter too: 5.00 passes, 5 would not.
    EXPECT_EQ(value(doc, "K_10"), QStringLiteral("0.01"));
    EXPECT_EQ(value(doc, "K_16"), QStringLiteral("5.00"));
    EXPECT_EQ(value(doc, "K_19"), QStringLiteral("100.00"));
    EXPECT_EQ(value(doc, "K_20"), QStringLiteral("23.00"));
    EXPECT_EQ(value(doc, "K_45"), QStringLiteral("10.00"));
    EXPECT_EQ(value(doc, "LiczbaWierszySprzedazy"), QStringLiteral("3"));
    // Taken over from the file: a value worked out from the rows would be 5.00 + 23.00 = 28.00.
    EXPECT_EQ(value(doc, "PodatekNalezny"), QStringLiteral("0.00"));
    // QString() equals any empty string, so this accepts a missing element as well as a blank one.
    EXPECT_EQ(value(doc, "LpSprzedazy"), QString());
}

TEST(JpkExtract, MissingControlIsComputedFromTheRows) {
    QTemporaryDir dir;
    // The wrapper tags and the two children go as separate texts, so the whitespace between them
    // need not match. Taking out both tags keeps the copy well formed.
    const QString file =
        copyFixture(dir, V3, QStringLiteral("noctrl.xml"),
                    {{QStringLiteral("<LiczbaWierszySprzedazy>3</LiczbaWierszySprzedazy>"), QString()},
                     {QStringLiteral("<PodatekNalezny>0.00</PodatekNalezny>"), QString()},
                     {QStringLiteral("<SprzedazCtrl>"), QString()},
                     {QStringLiteral("</SprzedazCtrl>"), QString()}});
    TXmlDocument doc;
    ASSERT_TRUE(TJpkExtract::build(file, doc, TJpkExtract::What::Controls));
    // The rows are read for the sums but must not end up in the document.
    EXPECT_EQ(count(doc, "SprzedazWiersz"), 0);
    EXPECT_EQ(value(doc, "LiczbaWierszySprzedazy"), QStringLiteral("3"));
    EXPECT_EQ(value(doc, "PodatekNalezny"), QStringLiteral("28.00")); // K_16 5.00 + K_20 23.00
    EXPECT_EQ(value(doc, "LiczbaWierszyZakupow"), QStringLiteral("1"));
}

TEST(JpkExtract, RowsOfOneKindAndHeaderOnly) {
    TXmlDocument sale;
    ASSERT_TRUE(TJpkExtract::build(fixture(V3), sale, TJpkExtract::What::SaleRows));
    EXPECT_EQ(count(sale, "SprzedazWiersz"), 3);
    EXPECT_EQ(count(sale, "ZakupWiersz"), 0);
    // Unlike the totals row, copied rows keep their own number element.
    EXPECT_EQ(count(sale, "LpSprzedazy"), 3);
    EXPECT_EQ(count(sale, "Naglowek"), 1);

    TXmlDocument purchase;
    ASSERT_TRUE(TJpkExtract::build(fixture(V3), purchase, TJpkExtract::What::PurchaseRows));
    EXPECT_EQ(count(purchase, "SprzedazWiersz"), 0);
    EXPECT_EQ(count(purchase, "ZakupWiersz"), 1);

    TXmlDocument head;
    TJpkExtract::Result r;
    ASSERT_TRUE(TJpkExtract::build(fixture(V3), head, TJpkExtract::What::Header, &r));
    EXPECT_EQ(count(head, "Podmiot1"), 1);
    EXPECT_EQ(count(head, "SprzedazCtrl"), 0);
    // In header mode the count stays 0 although the file has three sale rows.
    EXPECT_EQ(r.saleCount, 0);

    // Starting at -1 tells a count that was written from one left untouched.
    int s = -1, p = -1;
    EXPECT_TRUE(TJpkExtract::countRows(fixture(V3), &s, &p));
    EXPECT_EQ(s, 3);
    EXPECT_EQ(p, 1);
}

TEST(JpkExtract, BrokenFileFails) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("broken.xml"));
    // The header is complete and the text ends inside an open sale row, so the error comes only
    // after part of the file was read.
    writeBytes(file, "<JPK><Naglowek><KodFormularza>JPK_VAT</KodFormularza></Naglowek><SprzedazWiersz>");
    TXmlDocument doc;
    QString error;
    EXPECT_FALSE(TJpkExtract::build(file, doc, TJpkExtract::What::Totals, nullptr, &error));
    // A failure must leave no half-built document behind.
    EXPECT_TRUE(doc.isNull());
    EXPECT_FALSE(error.isEmpty());
    int s = -1;
    EXPECT_FALSE(TJpkExtract::countRows(file, &s, nullptr));
    // It started at -1, so 0 shows that a failed count resets its output. The purchase pointer may
    // be null.
    EXPECT_EQ(s, 0);
}
