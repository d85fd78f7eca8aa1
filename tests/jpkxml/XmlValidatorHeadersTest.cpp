/*
 * The tests compare the headers of JPK files and check both the verdict and the exact Polish
 * report. CheckHeaderXMLFiles takes the paths and an in-out list. It returns false for differences
 * that block a merge, and true when the files agree or differ in ways that can be settled or
 * dropped. Merged dates, NIP and the flags for what is still to be settled are read from the same
 * validator afterwards, so the check has to run before the getters. New blocks go in front of
 * earlier ones, so a report reads newest first.
 */
#include "JpkTestSupport.h"

#include "jpkxml/XmlValidatorHeaders.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace jpktest;

namespace {
QString fx(const char *name) {
    return fixture(QStringLiteral("jpkxml/") + QLatin1String(name));
}
// The path appears exactly as it was passed to the validator, and the space before the CRLF
// belongs to the expected text.
QString fileLine(const QString &file, const QString &field, const QString &value) {
    return QStringLiteral("W pliku: \"") + file + QStringLiteral("\" \r\n") + field + QLatin1Char('=') +
           value;
}
const QString kBasic = QStringLiteral("Niezgodne podstawowe atrybuty w nagłówkach plików JPK");
const QString kSettle =
    QStringLiteral("Niezgodne dodatkowe atrybuty w nagłówkach plików JPK\r\nWymagają ustalenia w "
                   "trakcie procesu scalania");
// This verdict ends up below the details of a failed check, because the explaining lines are put
// in front of it.
const QString kBad = QStringLiteral("╳ Grupa niepoprawna");
} // namespace

TEST(XmlValidatorHeaders, OneFilePassesWithItsOwnPeriod) {
    TxmlValidatorHeaders h;
    QStringList out;
    EXPECT_TRUE(h.CheckHeaderXMLFiles({fx("v3-feb.xml")}, out));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(h.DateOd(), QStringLiteral("2018-02-01"));
    EXPECT_EQ(h.DateDo(), QStringLiteral("2018-02-28"));
    EXPECT_EQ(h.NIP(), QStringLiteral("5261040828"));
    // A lone file has no other header to disagree with, so none of the three flags may be raised.
    EXPECT_FALSE(h.GetRequiredCity() || h.GetRequiredFullName() || h.GetSkipOptionalHeaderAtributes());
}

// Blocking differences: the first one found yields its block, result false.
TEST(XmlValidatorHeaders, BasicMismatchBlocks) {
    QTemporaryDir dir;
    const QString a = fx("v3-feb.xml");
    // The copy differs from v3-feb.xml in the system code alone, so no other field can be the one
    // reported.
    const QString otherKod = variantOf(dir, QStringLiteral("jpkxml/v3-feb.xml"),
                                       QStringLiteral("JPK_VAT (3)"), QStringLiteral("JPK_VAT (2)"));
    struct Case {
        QString b, field, valueA, valueB;
    };
    // valueA is what file a holds and valueB what the other file holds. The 2019 file starts in
    // the same month as a but a year later, 2018-02-01 against 2019-02-01, so comparing months
    // without the year would let it through.
    const QList<Case> cases = {
        {otherKod, QStringLiteral("kodSystemowy"), QStringLiteral("JPK_VAT (3)"),
         QStringLiteral("JPK_VAT (2)")},
        {fx("v3-jan.xml"), QStringLiteral("DataOd"), QStringLiteral("2018-02-01"),
         QStringLiteral("2018-01-01")},
        {fx("v3-feb-2019.xml"), QStringLiteral("DataOd"), QStringLiteral("2018-02-01"),
         QStringLiteral("2019-02-01")},
        {fx("v3-nip.xml"), QStringLiteral("NIP"), QStringLiteral("5261040828"), QStringLiteral("7010002137")},
        {fx("v3-cel1.xml"), QStringLiteral("CelZlozenia"), QStringLiteral("0"), QStringLiteral("1")},
        {fx("v2.xml"), QStringLiteral("WariantFormularza"), QStringLiteral("3"), QStringLiteral("2")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        TxmlValidatorHeaders h;
        // The list starts filled so that the comparison below also proves that earlier lines are
        // kept, underneath the new block.
        QStringList out{QStringLiteral("earlier line")};
        EXPECT_FALSE(h.CheckHeaderXMLFiles({a, c.b}, out));
        // The second file's line stands above the first file's, since the block is built upwards
        // from the verdict.
        const QStringList expected = {fileLine(c.b, c.field, c.valueB), fileLine(a, c.field, c.valueA),
                                      kBasic, kBad, QStringLiteral("earlier line")};
        EXPECT_EQ(out, expected);
    }
}

// A file can fail without a partner: its period runs from 2018-02-01 to 2018-03-31, two different
// months, so both lines of the block name the same file.
TEST(XmlValidatorHeaders, FileSpanningTwoMonthsShowsItsOwnDates) {
    TxmlValidatorHeaders h;
    QStringList out;
    const QString b = fx("v3-feb-mar.xml");
    EXPECT_FALSE(h.CheckHeaderXMLFiles({b}, out));
    EXPECT_EQ(out, (QStringList{fileLine(b, QStringLiteral("DataDo"), QStringLiteral("2018-03-31")),
                                fileLine(b, QStringLiteral("DataOd"), QStringLiteral("2018-02-01")), kBasic,
                                kBad}));
}

TEST(XmlValidatorHeaders, MergedPeriodIsTheEarliestStartAndLatestEnd) {
    TxmlValidatorHeaders h;
    QStringList out;
    // The expected dates are those of v3-feb.xml, which stands in the middle, so the result does
    // not hang on a file being first or last.
    EXPECT_TRUE(h.CheckHeaderXMLFiles({fx("v3-feb-10.xml"), fx("v3-feb.xml"), fx("v3-feb-05.xml")}, out));
    EXPECT_EQ(h.DateOd(), QStringLiteral("2018-02-01"));
    EXPECT_EQ(h.DateDo(), QStringLiteral("2018-02-28"));
}

TEST(XmlValidatorHeaders, CityIsFoldedOnlyForAsciiLetters) {
    {
        TxmlValidatorHeaders h;
        QStringList out;
        const QString a = fx("v2-krakow.xml"), b = fx("v2-krakow-upper.xml");
        // K, r, a and w match their capitals, but ó and Ó stay different, so the city has to be
        // settled. The result is still true because such a difference does not block the merge.
        EXPECT_TRUE(h.CheckHeaderXMLFiles({a, b}, out));
        EXPECT_TRUE(h.GetRequiredCity());
        EXPECT_EQ(out, (QStringList{fileLine(b, QStringLiteral("Miejscowosc"), QStringLiteral("KRAKÓW")),
                                    fileLine(a, QStringLiteral("Miejscowosc"), QStringLiteral("Kraków")),
                                    kSettle, QStringLiteral("1. Uwaga !")}));
        // File a is passed twice, yet its city is listed once: values are distinct and keep the
        // order in which they were first met.
        EXPECT_EQ(h.GetRequiredCityList({a, b, a}),
                  (QStringList{QStringLiteral("Kraków"), QStringLiteral("KRAKÓW")}));
    }
    // A new validator is used here, so the flag raised by the pair above cannot influence this
    // check.
    TxmlValidatorHeaders h;
    QStringList out;
    EXPECT_TRUE(h.CheckHeaderXMLFiles({fx("v2-krakow-ascii.xml"), fx("v2-krakow-ascii-upper.xml")}, out));
    EXPECT_FALSE(h.GetRequiredCity());
    EXPECT_TRUE(out.isEmpty());
}

TEST(XmlValidatorHeaders, EmailAndFullNameBlocksAreNumberedInOrder) {
    TxmlValidatorHeaders h;
    QStringList out;
    const QString a = fx("v3-email.xml"), b = fx("v3-email-name.xml");
    EXPECT_TRUE(h.CheckHeaderXMLFiles({a, b}, out));
    EXPECT_TRUE(h.GetRequiredFullName());
    EXPECT_TRUE(h.GetSkipOptionalHeaderAtributes());
    EXPECT_FALSE(h.GetRequiredCity());
    // Read it from the bottom: the full name block was added first and has number 1, then the
    // Email block went on top with number 2. Differing names must be settled, while a differing
    // Email is left out of the merged file and sets the skip flag.
    const QStringList expected = {
        QStringLiteral(
            "Niezgodne opcjonalne atrybuty (Email) w nagłówkach plików JPK_VAT(3)\r\nW pliku scalonym "
            "zostaną pominięte"),
        QStringLiteral("2. Uwaga !"),
        fileLine(b, QStringLiteral("PelnaNazwa"), QStringLiteral("Inna Nazwa")),
        fileLine(a, QStringLiteral("PelnaNazwa"), QStringLiteral("Firma Testowa Sp. z o.o.")),
        kSettle,
        QStringLiteral("1. Uwaga !")};
    EXPECT_EQ(out, expected);
    EXPECT_EQ(h.GetRequiredFullNameList({a, b}),
              (QStringList{QStringLiteral("Firma Testowa Sp. z o.o."), QStringLiteral("Inna Nazwa")}));
}

TEST(XmlValidatorHeaders, OptionalFieldsByVariant) {
    struct Case {
        QStringList files;
        bool result, skip;
        QStringList out;
    };
    // The same kind of difference weighs differently by variant. In JPK_VAT (1) another REGON or
    // address makes the group invalid, while in JPK_VAT (2) the check passes, the skip flag is set
    // and a numbered notice says the fields will be left out.
    const QList<Case> cases = {
        {{fx("v1.xml"), fx("v1.xml")}, true, false, {}},
        {{fx("v1.xml"), fx("v1-regon.xml")},
         false,
         false,
         {QStringLiteral("Niezgodny REGON w nagłówkach plików JPK_VAT (1)"), kBad}},
        {{fx("v1.xml"), fx("v1-ulica.xml")},
         false,
         false,
         {QStringLiteral("Niezgodne dane adresowe w nagłówkach plików JPK_VAT (1)"), kBad}},
        {{fixture(QStringLiteral("merge/v2-regon/in-1.xml")),
          fixture(QStringLiteral("merge/v2-regon/in-2.xml"))},
         true,
         true,
         {QStringLiteral(
              "Niezgodne opcjonalne atrybuty (Adresowe lub REGON) w nagłówkach plików JPK_VAT(2)\r\nW "
              "pliku scalonym zostaną pominięte"),
          QStringLiteral("1. Uwaga !")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.files.join(QLatin1Char(' ')).toStdString());
        TxmlValidatorHeaders h;
        QStringList out;
        EXPECT_EQ(h.CheckHeaderXMLFiles(c.files, out), c.result);
        EXPECT_EQ(h.GetSkipOptionalHeaderAtributes(), c.skip);
        EXPECT_EQ(out, c.out);
    }
}

TEST(XmlValidatorHeaders, OnlyJpkVatIsAccepted) {
    QTemporaryDir dir;
    // The angle brackets limit the replacement to an element's whole text, so the kodSystemowy
    // value "JPK_VAT (3)" is not touched.
    const QString other = variantOf(dir, QStringLiteral("jpkxml/v3-feb.xml"), QStringLiteral(">JPK_VAT<"),
                                    QStringLiteral(">JPK_FA<"));
    TxmlValidatorHeaders h;
    QStringList out{QStringLiteral("old")};
    EXPECT_FALSE(h.CheckHeaderXMLFiles({other}, out));
    // The line "old" is gone: this refusal replaces the report, whereas a mismatch between headers
    // keeps what was there.
    EXPECT_EQ(out,
              (QStringList{QStringLiteral("Program przeznaczony jest wyłącznie do obsługi: JPK VAT"), kBad}));
}
