/*
 * Writes small JPK_V7 files to a temporary directory and runs the two checks of the program on
 * them. TXmlValidator judges a single file against its schema and adds remarks about its contents,
 * which don't refuse it. TxmlValidatorHeaders compares the headers of a group: some differences
 * refuse the group, others become choices for the user. The tests start from base(), a file that
 * agrees with itself, and change the few values they are about. The last one checks that a walk in
 * header mode leaves the registers out.
 */
#include "common/TestHome.h"
#include "forms/FormRegistry.h"
#include "forms/RegisterTotals.h"
#include "forms/V7Fixture.h"
#include "forms/V7TestSupport.h"
#include "jpkxml/XmlStream.h"
#include "jpkxml/XmlValidator.h"
#include "jpkxml/XmlValidatorHeaders.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace v7test;

namespace {
// The positions must agree with the rows, or the tests that expect no remark would fail. P_37 is
// 1000 + 50 = 1050, and P_51 is 230 - 92 = 138. Whoever changes a row here has to carry the change
// into the positions.
File base(const QString &key = QStringLiteral("JPK_V7M(3)")) {
    File f;
    f.key = key;
    f.declaration = true;
    f.sales = {sale(f, QStringLiteral("FV/1"),
                    {{QStringLiteral("K_19"), QStringLiteral("1000.00")},
                     {QStringLiteral("K_20"), QStringLiteral("230.00")}}),
               sale(f, QStringLiteral("FV/2"), {{QStringLiteral("K_13"), QStringLiteral("50.00")}})};
    f.purchases = {purchase(f, QStringLiteral("Z/1"),
                            {{QStringLiteral("K_42"), QStringLiteral("400.00")},
                             {QStringLiteral("K_43"), QStringLiteral("92.00")}})};
    f.positions = {
        {QStringLiteral("P_13"), QStringLiteral("50")},  {QStringLiteral("P_19"), QStringLiteral("1000")},
        {QStringLiteral("P_20"), QStringLiteral("230")}, {QStringLiteral("P_37"), QStringLiteral("1050")},
        {QStringLiteral("P_38"), QStringLiteral("230")}, {QStringLiteral("P_42"), QStringLiteral("400")},
        {QStringLiteral("P_43"), QStringLiteral("92")},  {QStringLiteral("P_48"), QStringLiteral("92")},
        {QStringLiteral("P_51"), QStringLiteral("138")}};
    return f;
}

const QString kBasic = QStringLiteral("Niezgodne podstawowe atrybuty w nagłówkach plików JPK");
const QString kForms =
    QStringLiteral("Grupa łączy różne formularze: scalić można tylko pliki jednego formularza i wariantu");

// A refusal as the header check inserts it on top: the differing file,
// the first file, the reason, the verdict.
QStringList block(const QString &b, const QString &bValue, const QString &a, const QString &aValue,
                  const QString &reason) {
    // Gives four list entries. The \r\n stands inside an entry, between the file and its value,
    // and doesn't split it; the reason is therefore at index 2.
    return {QStringLiteral("W pliku: \"%1\" \r\n%2").arg(b, bValue),
            QStringLiteral("W pliku: \"%1\" \r\n%2").arg(a, aValue), reason,
            QStringLiteral("╳ Grupa niepoprawna")};
}

// Clears the lines first, so that a list can be used again. The validator is the caller's, because
// the choices and dates found are read from it after the check.
bool headersOf(const QStringList &files, QStringList *lines, TxmlValidatorHeaders *h) {
    lines->clear();
    return h->CheckHeaderXMLFiles(files, *lines);
}
} // namespace

// A consistent file of each form passes with nothing to remark; a verdict
// that rests on a rebuilt schema says so.
TEST(V7Check, EveryFormPassesAndSaysWhenItsSchemaIsRebuilt) {
    QTemporaryDir tmp;
    // One validator serves the whole loop; what it learned about a file is asked for afterwards by
    // path.
    TXmlValidator validator(ownSchemas());
    for (const TFormDescription &form : TFormRegistry::forms()) {
        if (!form.isV7())
            continue;
        SCOPED_TRACE(form.key.toStdString());
        const QString path = write(base(form.key), tmp.filePath(form.key + QStringLiteral(".xml")));
        QStringList report;
        ASSERT_TRUE(validator.parseXML({path}, report, 1)) << report.join(QLatin1Char('\n')).toStdString();
        const bool rebuilt = form.key == QLatin1String("JPK_V7M(2)") ||
                             form.key == QLatin1String("JPK_V7K(2)") ||
                             form.key == QLatin1String("JPK_V7K(3)");
        // The verdict is the first line, and the remark about a rebuilt schema is part of that
        // same line.
        EXPECT_EQ(report.first(),
                  QStringLiteral("1. √ Poprawny JPK") +
                      (rebuilt ? QStringLiteral(" (schemat odtworzony — ostateczną weryfikację "
                                                "wykona bramka Ministerstwa)")
                               : QString()));
        // A file without remarks has exactly two lines, so a third would be a warning. The next
        // test relies on this when it skips two.
        EXPECT_EQ(report.size(), 2) << report.join(QLatin1Char('\n')).toStdString();
        // Compares addresses: the facts refer to the registry's own description.
        EXPECT_EQ(validator.factsOf(path).form, &form);
        // Has to stop the test when there are no totals, as the next line dereferences them.
        ASSERT_TRUE(validator.factsOf(path).totals);
        EXPECT_EQ(validator.factsOf(path).totals->saleRows, 2);
    }
    // A file refused by a rebuilt schema: its message says it too.
    File broken = base(QStringLiteral("JPK_V7K(3)"));
    // This office code is refused by the schema, which leads to the other kind of message. Just
    // its beginning is compared, since the details follow it.
    broken.office = QStringLiteral("9999");
    QString message;
    EXPECT_FALSE(validator.parseXML(write(broken, tmp.filePath(QStringLiteral("broken.xml"))), message));
    EXPECT_TRUE(message.startsWith(QStringLiteral("JPK niezgodny ze schematem XSD (schemat odtworzony")))
        << message.toStdString();
}

// What an accountant is glad to hear, without blocking the file.
TEST(V7Check, WarnsAboutControlsDeclarationKsefAndMarkedRows) {
    QTemporaryDir tmp;
    File f = base();
    // Two contradictions are planted: the control total says 232 where the rows add up to 230, and
    // P_20 says 228. P_38 is left at 230, so it earns no remark of its own.
    f.saleTotal = QStringLiteral("232.00");
    f.positions[QStringLiteral("P_20")] = QStringLiteral("228");
    // FV/3 carries a KSeF number whose first ten digits are not the taxpayer's NIP. The zero
    // amounts keep the sums as they were, so these rows add no further differences.
    f.sales << sale(f, QStringLiteral("FV/3"),
                    {{QStringLiteral("NrKSeF"), QStringLiteral("1111111111-20260210-0A1B2C3D4E5F-AB")},
                     {QStringLiteral("K_13"), QStringLiteral("0")}})
            << sale(f, QStringLiteral("P/4"),
                    {{QStringLiteral("DI"), QStringLiteral("1")},
                     {QStringLiteral("K_13"), QStringLiteral("0")}});
    // Z/2 has the supplier number with a PL prefix and a KSeF number that begins with the same
    // digits; it gets no remark, so the prefix doesn't count as a difference. Z/3 has a number
    // issued under another NIP and is reported.
    f.purchases
        << purchase(f, QStringLiteral("Z/2"),
                    {{QStringLiteral("NrDostawcy"), QStringLiteral("PL7740001454")},
                     {QStringLiteral("NrKSeF"), QStringLiteral("7740001454-20260205-0A1B2C3D4E5F-CD")}})
        << purchase(f, QStringLiteral("Z/3"),
                    {{QStringLiteral("NrKSeF"), QStringLiteral("5260250274-20260205-0A1B2C3D4E5F-CD")}})
        << purchase(f, QStringLiteral("Z/4"), {{QStringLiteral("OFF"), QStringLiteral("1")}});
    const QString path = write(f, tmp.filePath(QStringLiteral("a.xml")));
    TXmlValidator validator(ownSchemas());
    QStringList report;
    ASSERT_TRUE(validator.parseXML({path}, report, 1)) << report.join(QLatin1Char('\n')).toStdString();
    // Skips the two lines of the verdict and compares the rest in order: control, declaration,
    // KSeF numbers, marks. Rows are numbered within their own register, which makes Z/3 purchase
    // row 3. The check above has already shown that the file still passes.
    EXPECT_EQ(
        report.mid(2),
        (QStringList{
            QStringLiteral("Uwaga: SprzedazCtrl/PodatekNalezny: plik 232,00, ewidencja 230,00"),
            QStringLiteral("Uwaga: P_20: deklaracja 228, ewidencja 230"),
            QStringLiteral("Uwaga: wiersz sprzedaży 3 (FV/3): numer KSeF 1111111111-20260210-0A1B2C3D4E5F-AB "
                           "wystawił NIP 1111111111, a NIP podatnika to 5261040828"),
            QStringLiteral("Uwaga: wiersz zakupu 3 (Z/3): numer KSeF 5260250274-20260205-0A1B2C3D4E5F-CD "
                           "wystawił NIP 5260250274, a NIP dostawcy to 7740001454"),
            QStringLiteral(
                "Uwaga: wiersze oznaczone DI: sprzedaż 1, zakup 0 (mogą wymagać korekty, gdy numer "
                "KSeF będzie znany)"),
            QStringLiteral(
                "Uwaga: wiersze oznaczone OFF: sprzedaż 0, zakup 1 (mogą wymagać korekty, gdy numer "
                "KSeF będzie znany)"),
        }))
        << report.join(QLatin1Char('\n')).toStdString();
}

// The Ministry's own example passes our schema as it passes the Ministry's.
TEST(V7Check, TheMinistrysExamplePasses) {
    const QString example = ministryExample();
    if (example.isEmpty())
        GTEST_SKIP() << "the reference data (../shared/reference/v7) is absent";
    QTemporaryDir tmp;
    // Runs once with our schemas and once with the official ones, which are set up in the
    // temporary directory. Both have to pass the file without a remark.
    for (const QString &schemas : {ownSchemas(), officialSchemas(tmp)}) {
        TXmlValidator validator(schemas);
        QStringList report;
        EXPECT_TRUE(validator.parseXML({example}, report, 1)) << report.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(report.size(), 2) << report.join(QLatin1Char('\n')).toStdString();
    }
}

// What must be equal in a JPK_V7 group refuses it, naming the files and
// values; forms are never mixed.
TEST(V7Headers, RefusesWhatMustBeEqual) {
    QTemporaryDir tmp;
    // The file the others are measured against; the cases below differ from it in one respect, so
    // the refusal can have one cause.
    const QString a = write(base(), tmp.filePath(QStringLiteral("a.xml")));
    File other = base();
    other.month = 3;
    const QString march = write(other, tmp.filePath(QStringLiteral("march.xml")));
    other = base();
    other.nip = QStringLiteral("7740001454");
    const QString nip = write(other, tmp.filePath(QStringLiteral("nip.xml")));
    other = base();
    // Changes the kind of taxpayer, and the refusal names the kind of element found under
    // Podmiot1.
    other.natural = true;
    const QString person = write(other, tmp.filePath(QStringLiteral("person.xml")));
    const QString quarterly =
        write(base(QStringLiteral("JPK_V7K(3)")), tmp.filePath(QStringLiteral("k.xml")));
    // A file of the older family, taken from the fixtures. Its form is named as the reason,
    // although its other header values may differ too.
    const QString jpkVat = TestHome::fixturesDir() + QStringLiteral("jpkxml/v3-feb.xml");
    const struct {
        QString file;
        QStringList lines;
    } cases[] = {
        {march, block(march, QStringLiteral("Miesiac=3"), a, QStringLiteral("Miesiac=2"), kBasic)},
        {nip, block(nip, QStringLiteral("NIP=7740001454"), a, QStringLiteral("NIP=5261040828"), kBasic)},
        {person, block(person, QStringLiteral("Podmiot1=OsobaFizyczna"), a,
                       QStringLiteral("Podmiot1=OsobaNiefizyczna"), kBasic)},
        {quarterly, block(quarterly, QStringLiteral("formularz JPK_V7K (3)"), a,
                          QStringLiteral("formularz JPK_V7M (3)"), kForms)},
        {jpkVat, block(jpkVat, QStringLiteral("formularz JPK_VAT (3)"), a,
                       QStringLiteral("formularz JPK_V7M (3)"), kForms)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // A new validator for each case, so that nothing read from the previous pair is carried
        // over.
        TxmlValidatorHeaders h;
        QStringList lines;
        EXPECT_FALSE(headersOf({a, c.file}, &lines, &h));
        // The whole list is compared: the differing file comes first, and no other line may follow
        // the verdict.
        EXPECT_EQ(lines, c.lines);
    }
    // The same refusal with the JPK_VAT file first.
    TxmlValidatorHeaders h;
    QStringList lines;
    EXPECT_FALSE(headersOf({jpkVat, a}, &lines, &h));
    // value() gives an empty string if the list is too short, so a missing reason fails the
    // comparison and doesn't crash the test.
    EXPECT_EQ(lines.value(2), kForms);
}

// What should be equal becomes a choice; the month is the merged period.
TEST(V7Headers, OffersWhatShouldBeEqual) {
    QTemporaryDir tmp;
    const QString a = write(base(), tmp.filePath(QStringLiteral("a.xml")));
    File other = base();
    // Office, e-mail and phone are changed together, to show that one check collects several
    // choices and still accepts the group.
    other.office = QStringLiteral("1435");
    other.email = QStringLiteral("ksiegowosc@example.pl");
    other.phone = QStringLiteral("221234567");
    const QString b = write(other, tmp.filePath(QStringLiteral("b.xml")));
    TxmlValidatorHeaders h;
    QStringList lines;
    ASSERT_TRUE(headersOf({a, b}, &lines, &h)) << lines.join(QLatin1Char('\n')).toStdString();
    QStringList fields;
    for (const TFormDescription::Choice &c : h.requiredChoices())
        fields << c.field;
    // The order of the fields is compared too, as they come in the order the check returns them.
    EXPECT_EQ(fields,
              (QStringList{QStringLiteral("KodUrzedu"), QStringLiteral("Email"), QStringLiteral("Telefon")}));
    // The values follow the order of the files, a.xml before b.xml.
    EXPECT_EQ(h.choiceValues({a, b}, QStringLiteral("KodUrzedu")),
              (QStringList{QStringLiteral("1471"), QStringLiteral("1435")}));
    // Two files are given and one value comes back: the first file contributes no phone, and no
    // empty entry is offered for it.
    EXPECT_EQ(h.choiceValues({a, b}, QStringLiteral("Telefon")), QStringList{QStringLiteral("221234567")});
    // These files give a year and a month, so the limits are derived: month 2 of 2026 runs from
    // the 1st to the 28th.
    EXPECT_EQ(h.DateOd(), QStringLiteral("2026-02-01"));
    EXPECT_EQ(h.DateDo(), QStringLiteral("2026-02-28"));
    EXPECT_EQ(h.NIP(), QStringLiteral("5261040828"));
    EXPECT_EQ(h.form()->key, QStringLiteral("JPK_V7M(3)"));
    EXPECT_TRUE(lines.contains(QStringLiteral("3. Uwaga !"))) << lines.join(QLatin1Char('\n')).toStdString();
}

// The header of a JPK_V7 file is read without its registers: a group of
// big files is checked and merged without reading them for their headers.
TEST(V7Headers, TheHeaderIsReadWithoutTheRegisters) {
    QTemporaryDir tmp;
    const QString a = write(base(), tmp.filePath(QStringLiteral("a.xml")));
    QStringList names;
    // Collects the names of the items reported in header mode. The name is converted by pointer
    // and length, so it needn't end with a zero byte.
    ASSERT_TRUE(TXmlStream::walk(a, TXmlStream::Mode::Header, [&](const TXmlDumpItem &item) {
        names << QString::fromUtf8(item.name.data(), qsizetype(item.name.size()));
        return true;
    }));
    EXPECT_TRUE(names.contains(QStringLiteral("KodUrzedu")));
    // P_51 belongs to the declaration, so header mode covers more than the header element itself.
    EXPECT_TRUE(names.contains(QStringLiteral("P_51")));
    // Neither the register element nor a row's counter inside it may be reported.
    EXPECT_FALSE(names.contains(QStringLiteral("Ewidencja")));
    EXPECT_FALSE(names.contains(QStringLiteral("LpSprzedazy")));
}
