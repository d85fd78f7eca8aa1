/*
 * Checks how the P_ positions of a declaration are worked out from register totals, and which
 * remarks a file earns when it disagrees with its own registers. The tests fill a TRegisterTotals
 * by hand and hand it to TDeclarationRebuild together with the values the input files state. The
 * constructor already works the positions out; after choose(), setFromInput() or setTyped() the
 * tests call rebuild() before they read the entries again. The last test gives the same kind of
 * totals to TFormAdvice and compares its lines of text.
 */
#include "forms/DeclarationRebuild.h"
#include "forms/FormAdvice.h"
#include "forms/FormRegistry.h"

#include <gtest/gtest.h>

namespace {
// The parse result is dereferenced unchecked, so the text must be a valid amount.
TMoney m(const char *text) {
    return *TMoney::parse(text);
}

// The key must exist in the registry, as the pointer is dereferenced without a check.
const TFormDescription &v7m3() {
    return *TFormRegistry::byKey(QStringLiteral("JPK_V7M(3)"));
}

// Adds to the sum, so two calls for one column act as two rows, and records that the column
// occurred at all. Both are needed to imitate a scan: the sum alone can't tell a column of zeros
// from an absent one.
void addSale(TRegisterTotals &t, int k, const char *amount) {
    t.sale[k] += m(amount);
    t.saleFields.insert(k);
}

void addPurchase(TRegisterTotals &t, int k, const char *amount) {
    t.purchase[k] += m(amount);
    t.purchaseFields.insert(k);
}

// name -> text of the written positions.
QMap<QString, QString> written(const TDeclarationRebuild &d) {
    // Unwritten positions are left out, so comparing the whole map with an expected one also
    // proves that no further position was written.
    QMap<QString, QString> r;
    for (const TDeclarationRebuild::Entry &e : d.entries())
        if (e.written)
            r.insert(e.position.name, e.text);
    return r;
}

TDeclarationRebuild::Input input(const char *name, const QMap<QString, QString> &values) {
    TDeclarationRebuild::Input in;
    in.name = QString::fromLatin1(name);
    // An empty map stands for a file without a declaration; such a file has no say in the user's
    // fields.
    in.hasDeclaration = !values.isEmpty();
    in.values = values;
    return in;
}
} // namespace

// Whole złoty: below 50 groszy down, from 50 groszy up, negative amounts
// alike by their size, as the schema documentation states.
TEST(DeclarationRebuild, RoundsToWholeZlotyOverATable) {
    // Halves go away from zero: 12.50 gives 13 and -12.50 gives -13. The cut looks at the full
    // fraction, so -1234567.4999 stays -1234567.
    const struct {
        const char *amount;
        const char *whole;
        const char *shown;
    } cases[] = {
        {"12.49", "12", "12"},
        {"12.50", "13", "13"},
        {"12.51", "13", "13"},
        {"-12.49", "-12", "-12"},
        {"-12.50", "-13", "-13"},
        {"0.49", "0", "0"},
        {"0.5", "1", "1"},
        {"-0.5", "-1", "-1"},
        {"1234.005", "1234", "1 234"},
        {"0", "0", "0"},
        {"999999999.50", "1000000000", "1 000 000 000"},
        {"-1234567.4999", "-1234567", "-1 234 567"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.amount);
        const TMoney w = TDeclarationRebuild::wholeZloty(m(c.amount));
        EXPECT_EQ(w, m(c.whole));
        // The whole text has plain digits, while the displayed amount groups the thousands: 1234
        // against "1 234".
        EXPECT_EQ(TDeclarationRebuild::wholeText(m(c.amount)), QString::fromLatin1(c.whole));
        EXPECT_EQ(TDeclarationRebuild::displayAmount(w, 0), QString::fromUtf8(c.shown));
    }
    // With two decimals the missing digit is padded and the separator is a comma.
    EXPECT_EQ(TDeclarationRebuild::displayAmount(m("-1234.5"), 2), QStringLiteral("-1 234,50"));

    // A field's sum is rounded, not its rows: 100.25 + 100.25 is 201.
    TRegisterTotals t;
    // Rounding the rows first would give 100 + 100 = 200; the sum 200.50 gives 201, so the two
    // orders can be told apart.
    addSale(t, 19, "100.25");
    addSale(t, 19, "100.25");
    TDeclarationRebuild d(v7m3(), t, {});
    EXPECT_EQ(written(d).value(QStringLiteral("P_19")), QStringLiteral("201"));
}

// Summed fields from the rows (the skipped FP rows are not in the sums the
// scan hands over), their companions, the formulas, the user's fields from
// the file that carries a declaration.
TEST(DeclarationRebuild, FillsEachPositionByItsRule) {
    TRegisterTotals t;
    // K_12 comes without K_11, which makes P_11 appear as a written zero. P_37 stays 1000 in spite
    // of P_12 being 10, so P_12 is not added to that total.
    addSale(t, 12, "10.00");
    addSale(t, 19, "1000.40");
    addSale(t, 20, "230.09");
    addPurchase(t, 42, "200.00");
    addPurchase(t, 43, "46.00");
    // The first file states P_19 as 999 while the rows give 1000. The rows win and the stated
    // value is kept as a difference. P_39, P_63 and Pouczenia have no column to be summed from and
    // are taken from the file.
    const QList<TDeclarationRebuild::Input> inputs = {
        input("a.xml", {{QStringLiteral("P_39"), QStringLiteral("50")},
                        {QStringLiteral("P_63"), QStringLiteral("1")},
                        {QStringLiteral("P_19"), QStringLiteral("999")},
                        {QStringLiteral("Pouczenia"), QStringLiteral("1")}}),
        input("b.xml", {})};
    TDeclarationRebuild d(v7m3(), t, inputs);
    const QMap<QString, QString> expected = {
        {QStringLiteral("P_11"), QStringLiteral("0")}, // P_12 needs it
        {QStringLiteral("P_12"), QStringLiteral("10")},  {QStringLiteral("P_19"), QStringLiteral("1000")},
        {QStringLiteral("P_20"), QStringLiteral("230")}, {QStringLiteral("P_37"), QStringLiteral("1000")},
        {QStringLiteral("P_38"), QStringLiteral("230")}, {QStringLiteral("P_39"), QStringLiteral("50")},
        {QStringLiteral("P_42"), QStringLiteral("200")}, {QStringLiteral("P_43"), QStringLiteral("46")},
        {QStringLiteral("P_48"), QStringLiteral("96")},  {QStringLiteral("P_51"), QStringLiteral("134")},
        {QStringLiteral("P_63"), QStringLiteral("1")},   {QStringLiteral("Pouczenia"), QStringLiteral("1")},
    };
    // P_48 is 50 + 46 = 96 and P_51 is 230 - 96 = 134, both worked out from positions that are
    // already rounded.
    EXPECT_EQ(written(d), expected);
    EXPECT_TRUE(d.conflicts().isEmpty());
    const TDeclarationRebuild::Entry *p19 = d.entry(QStringLiteral("P_19"));
    ASSERT_EQ(p19->differs.size(), 1);
    // The index points into the list of inputs, so 0 is a.xml.
    EXPECT_EQ(p19->differs.first().input, 0);
    EXPECT_EQ(p19->differs.first().value, QStringLiteral("999"));
    EXPECT_EQ(d.sourceText(*p19), QStringLiteral("suma K_19 (bez FP)"));
    EXPECT_EQ(d.sourceText(*d.entry(QStringLiteral("P_39"))), QStringLiteral("z pliku a.xml"));
    // Just the beginning is compared; the rest of the formula's text may change without breaking
    // this test.
    EXPECT_TRUE(
        d.sourceText(*d.entry(QStringLiteral("P_51"))).startsWith(QStringLiteral("wzór: P_38 - P_48")));
    EXPECT_TRUE(d.notes().isEmpty());
}

// The surplus side: no tax to pay, the surplus less the refund carried on.
TEST(DeclarationRebuild, CarriesTheSurplusLessTheRefund) {
    TRegisterTotals t;
    addSale(t, 19, "100");
    addSale(t, 20, "23");
    addPurchase(t, 42, "1000");
    addPurchase(t, 43, "230");
    TDeclarationRebuild d(v7m3(), t, {});
    // The typed values go in first and a single rebuild() then brings the positions that depend on
    // them up to date: P_48 = 7 + 230 = 237, and P_62 = 214 - 100 = 114.
    d.setTyped(QStringLiteral("P_39"), QStringLiteral("7"));
    d.setTyped(QStringLiteral("P_54"), QStringLiteral("100"));
    d.setTyped(QStringLiteral("P_540"), QStringLiteral("1"));
    d.rebuild();
    const QMap<QString, QString> w = written(d);
    EXPECT_EQ(w.value(QStringLiteral("P_48")), QStringLiteral("237"));
    EXPECT_EQ(w.value(QStringLiteral("P_51")), QStringLiteral("0"));
    EXPECT_EQ(w.value(QStringLiteral("P_53")), QStringLiteral("214")); // 237 - 23
    EXPECT_EQ(w.value(QStringLiteral("P_62")), QStringLiteral("114"));
    EXPECT_EQ(d.sourceText(*d.entry(QStringLiteral("P_54"))), QStringLiteral("wpisane"));
    EXPECT_EQ(w.value(QStringLiteral("Pouczenia")), QStringLiteral("1"));
    // Nobody typed Pouczenia and no file states it, so its 1 is recorded as a default, not as an
    // answer of the user.
    EXPECT_EQ(d.entry(QStringLiteral("Pouczenia"))->source, TDeclarationRebuild::Source::Default);

    // Too much typed in P_49 makes P_51 negative: said, not hidden.
    TRegisterTotals owing;
    addSale(owing, 20, "500");
    TDeclarationRebuild o(v7m3(), owing, {});
    // Output tax is 500 and 600 is taken off, which leaves -100. The value is written as it stands
    // and a single note names the position.
    o.setTyped(QStringLiteral("P_49"), QStringLiteral("600"));
    o.rebuild();
    EXPECT_EQ(written(o).value(QStringLiteral("P_51")), QStringLiteral("-100"));
    ASSERT_EQ(o.notes().size(), 1);
    EXPECT_TRUE(o.notes().first().startsWith(QStringLiteral("P_51 (Podatek do wpłaty) wychodzi ujemne")));
}

// A user's field two files disagree on is asked for; the answer, one file
// for all, or a typed value settles it.
TEST(DeclarationRebuild, AsksForAUserFieldTheFilesDisagreeOn) {
    TRegisterTotals t;
    const QList<TDeclarationRebuild::Input> inputs = {
        input("a.xml", {{QStringLiteral("P_39"), QStringLiteral("50")},
                        {QStringLiteral("P_63"), QStringLiteral("1")}}),
        input("b.xml", {{QStringLiteral("P_39"), QStringLiteral("70")},
                        {QStringLiteral("P_63"), QStringLiteral("1")}}),
        input("c.xml", {})};
    TDeclarationRebuild d(v7m3(), t, inputs);
    ASSERT_EQ(d.conflicts().size(), 1);
    EXPECT_EQ(d.conflicts().first().name, QStringLiteral("P_39"));
    ASSERT_EQ(d.conflicts().first().values.size(), 2); // c.xml has no declaration
    // Until the conflict is settled the position stays unwritten; neither 50 nor 70 is picked
    // silently.
    EXPECT_FALSE(d.entry(QStringLiteral("P_39"))->written);
    EXPECT_EQ(written(d).value(QStringLiteral("P_63")), QStringLiteral("1")); // agreed

    // Index 1 selects 70. With no purchase rows P_48 equals P_39, so it shows that the choice
    // reaches the formulas too.
    d.choose(QStringLiteral("P_39"), 1);
    d.rebuild();
    EXPECT_TRUE(d.conflicts().isEmpty());
    EXPECT_EQ(written(d).value(QStringLiteral("P_39")), QStringLiteral("70"));
    EXPECT_EQ(written(d).value(QStringLiteral("P_48")), QStringLiteral("70"));

    // Taking the first file for the user's fields replaces the earlier single choice, and P_39
    // goes from 70 back to 50.
    d.setFromInput(0);
    d.rebuild();
    EXPECT_EQ(written(d).value(QStringLiteral("P_39")), QStringLiteral("50"));
    // A typed null string means that the field is to be left out. It also overrides the file's 50.
    d.setTyped(QStringLiteral("P_39"), QString());
    d.rebuild();
    EXPECT_FALSE(d.entry(QStringLiteral("P_39"))->written);
    EXPECT_EQ(d.sourceText(*d.entry(QStringLiteral("P_39"))), QStringLiteral("pominięte"));
}

// The relief positions take the sums kept apart in marked, not the whole column. Here both hold
// the same -100 and -23, because the marked row is the one sale there is.
TEST(DeclarationRebuild, BadDebtReliefComesFromTheMarkedRows) {
    TRegisterTotals t;
    addSale(t, 19, "-100.00");
    addSale(t, 20, "-23.00");
    t.marked[19] = m("-100.00");
    t.marked[20] = m("-23.00");
    t.anyMarked = true;
    TDeclarationRebuild d(v7m3(), t, {});
    EXPECT_EQ(written(d).value(QStringLiteral("P_68")), QStringLiteral("-100"));
    EXPECT_EQ(written(d).value(QStringLiteral("P_69")), QStringLiteral("-23"));
    // The marked sums stay in place and just the flag is cleared, which shows that the flag
    // decides whether P_68 is written.
    t.anyMarked = false;
    TDeclarationRebuild none(v7m3(), t, {});
    EXPECT_FALSE(none.entry(QStringLiteral("P_68"))->written);
}

// A file's controls and declaration against its own registers.
TEST(FormAdvice, ComparesAFileWithItsOwnRegisters) {
    TRegisterTotals t;
    addSale(t, 19, "5373.91");
    addSale(t, 20, "1236.00");
    // The stated total 1276 is 1236 + 40, thus with the FP row counted in, and that is what the
    // first remark reports. The row count is treated differently: 3 stated against saleRows 3 is
    // silent, so the skipped row is not deducted there.
    t.saleSkipped[20] = m("40.00"); // an FP row: left out of the sums
    t.saleRows = 3;
    t.skippedRows = 1;
    t.hasSaleControl = t.hasPurchaseControl = true;
    t.saleCountStated = QStringLiteral("3");
    t.saleTotalStated = QStringLiteral("1276.00");
    t.purchaseCountStated = QStringLiteral("1");
    t.purchaseTotalStated = QStringLiteral("0.00");
    t.hasDeclaration = true;
    // P_19 is silent because 5373.91 rounds to 5374. P_38 is silent as well: it is compared with
    // the 1236 from the registers, not with the 1234 declared in P_20.
    t.declaration = {{QStringLiteral("P_19"), QStringLiteral("5374")},
                     {QStringLiteral("P_20"), QStringLiteral("1234")},
                     {QStringLiteral("P_37"), QStringLiteral("5374")},
                     {QStringLiteral("P_38"), QStringLiteral("1236")},
                     {QStringLiteral("P_51"), QStringLiteral("1236")}};
    t.saleAttention[QStringLiteral("DI")] = 2;
    t.purchaseAttention[QStringLiteral("OFF")] = 1;
    // The order counts too: controls, then positions, then marks. A marks line gives both
    // registers, even where one count is zero.
    EXPECT_EQ(TFormAdvice::lines(v7m3(), t),
              (QStringList{
                  QStringLiteral("Uwaga: SprzedazCtrl/PodatekNalezny: plik 1 276,00, ewidencja 1 236,00"),
                  QStringLiteral("Uwaga: ZakupCtrl/LiczbaWierszyZakupow: plik 1, ewidencja 0"),
                  QStringLiteral("Uwaga: P_20: deklaracja 1 234, ewidencja 1 236"),
                  QStringLiteral("Uwaga: wiersze oznaczone DI: sprzedaż 2, zakup 0 (mogą wymagać korekty, "
                                 "gdy numer KSeF będzie znany)"),
                  QStringLiteral("Uwaga: wiersze oznaczone OFF: sprzedaż 0, zakup 1 (mogą wymagać korekty, "
                                 "gdy numer KSeF będzie znany)")}));
    // JPK_VAT files get none of it: they keep behaving as they always have.
    EXPECT_TRUE(TFormAdvice::lines(*TFormRegistry::byKey(QStringLiteral("JPK_VAT(3)")), t).isEmpty());
}
