/*
 * Builds the descriptions of six forms from one table: each row becomes a TFormDescription in
 * describe(). The variant number of the row decides which positions, row fields and formulas the
 * form gets, while the letter M or K only changes names and the quarterly setting. Register
 * columns are named K_n and declaration positions P_n, and a shared n ties a column to its
 * position and to its caption. Formulas are put together as text in the grammar of TFormula; none
 * is evaluated here. The code keeps no changing state, so forms() gives an equal list on each
 * call.
 */
#include "forms/JpkV7Family.h"

#include <QMap>

namespace {
using D = TFormDescription;
using T = D::Type;
using R = D::Rule;

// The forms of the family as their schemas publish them (v7.py of
// tools/xsdgen writes ours from the same structure).
struct Edition {
    // Goes into the family name (JPK_V7M, JPK_V7K), and describe() takes anything other than M as
    // quarterly.
    char kind; // M or K
    // The v that positions(), saleRow() and purchaseRow() branch on; their tests are of the kind v
    // >= 3, so a higher number would inherit the newest structure.
    int wariant;
    const char *ns;
    const char *wersja;
    // The declaration counts its variants apart from the file: JPK_V7M (3) carries VAT-7 (23),
    // JPK_V7K (3) carries VAT-7K (17).
    int declWariant;
    const char *schema;
    // Text for people. It holds an en dash, so describe() decodes it with s() and not with
    // fromLatin1 as it does the other strings of the row.
    const char *periods;
};
// The order of the rows is the order of the list forms() returns. A row alone is enough only for a
// form whose structure equals that of an existing variant; other differences need a branch on v
// further down.
constexpr Edition kEditions[] = {
    {'M', 1, "http://crd.gov.pl/wzor/2020/05/08/9393/", "1-2E", 21, "Schemat_JPK_V7M(1)_v1-2E.xsd",
     "10.2020–12.2021"},
    {'K', 1, "http://crd.gov.pl/wzor/2020/05/08/9394/", "1-2E", 15, "Schemat_JPK_V7K(1)_v1-2E.xsd",
     "10.2020–12.2021"},
    {'M', 2, "http://crd.gov.pl/wzor/2021/12/27/11148/", "1-0E", 22, "Schemat_JPK_V7M(2)_v1-0E.xsd",
     "01.2022–01.2026"},
    {'K', 2, "http://crd.gov.pl/wzor/2021/12/27/11149/", "1-0E", 16, "Schemat_JPK_V7K(2)_v1-0E.xsd",
     "01.2022–01.2026"},
    {'M', 3, "http://crd.gov.pl/wzor/2025/12/19/14090/", "1-0E", 23, "Schemat_JPK_V7M(3)_v1-0E.xsd",
     "od 02.2026"},
    {'K', 3, "http://crd.gov.pl/wzor/2025/12/19/14089/", "1-0E", 17, "Schemat_JPK_V7K(3)_v1-0E.xsd",
     "od 02.2026"},
};

// The address depends on the variant alone, so the M and K forms of one variant share it. The
// default branch serves variant 3 and would also catch a new number without any warning.
const char *etdOf(int wariant) {
    switch (wariant) {
    case 1:
        return "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2020/03/11/eD/DefinicjeTypy/";
    case 2:
        return "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2021/06/08/eD/DefinicjeTypy/";
    default:
        return "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2022/09/13/eD/DefinicjeTypy/";
    }
}

// Captions contain Polish letters, which take two bytes each in UTF-8; fromLatin1 would show each
// of them as two wrong characters.
QString s(const char *text) {
    return QString::fromUtf8(text);
}

QString k(int n) {
    return QStringLiteral("K_%1").arg(n);
}

QString p(int n) {
    return QStringLiteral("P_%1").arg(n);
}

// Writes a formula from numbers, with name (k or p) choosing the register or the declaration side:
// sum({33, 34}, {35, 36}, p) gives "P_33 + P_34 - P_35 - P_36". The add list must not be empty
// when something is subtracted, or the text would start with a minus.
QString sum(const QList<int> &add, const QList<int> &subtract, QString (*name)(int)) {
    QStringList terms;
    for (int n : add)
        terms << name(n);
    QString r = terms.join(QStringLiteral(" + "));
    for (int n : subtract)
        r += QStringLiteral(" - ") + name(n);
    return r;
}

// Short captions of the positions, for the preview and the declaration pane.
const QMap<int, QString> &captions() {
    // Built on the first call and kept for the run, which makes the returned reference lasting.
    // The keys 360, 540, 560 and 660 are positions of their own that later variants place among
    // the two-digit ones. One text serves both P_n and K_n, so a changed caption shows in the
    // declaration and in the register columns.
    static const QMap<int, QString> c = {
        {10, s("Dostawa i usługi w kraju zwolnione od podatku")},
        {11, s("Dostawa i usługi poza terytorium kraju")},
        {12, s("w tym usługi z art. 100 ust. 1 pkt 4")},
        {13, s("Dostawa i usługi w kraju, stawka 0%")},
        {14, s("w tym dostawa towarów z art. 129")},
        {15, s("Stawka 5%: podstawa opodatkowania")},
        {16, s("Stawka 5%: podatek należny")},
        {17, s("Stawka 7% albo 8%: podstawa opodatkowania")},
        {18, s("Stawka 7% albo 8%: podatek należny")},
        {19, s("Stawka 22% albo 23%: podstawa opodatkowania")},
        {20, s("Stawka 22% albo 23%: podatek należny")},
        {21, s("Wewnątrzwspólnotowa dostawa towarów")},
        {22, s("Eksport towarów")},
        {23, s("Wewnątrzwspólnotowe nabycie towarów: podstawa")},
        {24, s("Wewnątrzwspólnotowe nabycie towarów: podatek")},
        {25, s("Import towarów (art. 33a): podstawa")},
        {26, s("Import towarów (art. 33a): podatek")},
        {27, s("Import usług (bez art. 28b): podstawa")},
        {28, s("Import usług (bez art. 28b): podatek")},
        {29, s("Import usług (art. 28b): podstawa")},
        {30, s("Import usług (art. 28b): podatek")},
        {31, s("Dostawa, dla której podatnikiem jest nabywca: podstawa")},
        {32, s("Dostawa, dla której podatnikiem jest nabywca: podatek")},
        {33, s("Podatek od towarów ze spisu z natury")},
        {34, s("Zwrot kwoty wydanej na kasy rejestrujące")},
        {35, s("Podatek od WNT środków transportu")},
        {36, s("Podatek od WNT towarów z art. 103 ust. 5aa")},
        {360, s("Podatek od niezwróconej kaucji (system kaucyjny)")},
        {37, s("Razem podstawa opodatkowania")},
        {38, s("Razem podatek należny")},
        {39, s("Nadwyżka z poprzedniej deklaracji")},
        {40, s("Środki trwałe: wartość netto")},
        {41, s("Środki trwałe: podatek naliczony")},
        {42, s("Pozostałe nabycia: wartość netto")},
        {43, s("Pozostałe nabycia: podatek naliczony")},
        {44, s("Korekta podatku naliczonego od środków trwałych")},
        {45, s("Korekta podatku naliczonego od pozostałych nabyć")},
        {46, s("Korekta podatku naliczonego z art. 89b ust. 1")},
        {47, s("Korekta podatku naliczonego z art. 89b ust. 4")},
        {48, s("Razem podatek naliczony do odliczenia")},
        {49, s("Kwota na kasy rejestrujące odliczana w okresie")},
        {50, s("Podatek objęty zaniechaniem poboru")},
        {51, s("Podatek do wpłaty")},
        {52, s("Kwota na kasy rejestrujące do zwrotu")},
        {53, s("Nadwyżka podatku naliczonego nad należnym")},
        {54, s("Nadwyżka do zwrotu")},
        {540, s("Zwrot w terminie 15 dni")},
        {55, s("Zwrot na rachunek VAT (25 dni)")},
        {56, s("Zwrot w terminie 25 dni")},
        {560, s("Zwrot w terminie 40 dni")},
        {57, s("Zwrot w terminie 60 dni")},
        {58, s("Zwrot w terminie 180 dni")},
        {59, s("Zaliczenie zwrotu na poczet zobowiązań")},
        {60, s("Kwota zwrotu zaliczana na poczet zobowiązań")},
        {61, s("Rodzaj przyszłego zobowiązania")},
        {62, s("Nadwyżka do przeniesienia na następny okres")},
        {63, s("Usługi turystyki (art. 119)")},
        {64, s("Towary używane, dzieła sztuki, antyki (art. 120)")},
        {65, s("Złoto inwestycyjne (art. 122)")},
        {66, s("Transakcja trójstronna (art. 136)")},
        {660, s("Ułatwianie dostaw (art. 109b ust. 4)")},
        {67, s("Obniżenie zobowiązania (art. 108d)")},
        {68, s("Korekta podstawy opodatkowania (ulga na złe długi)")},
        {69, s("Korekta podatku należnego (ulga na złe długi)")},
    };
    return c;
}

// Common maker of the numbered positions. A number without a caption gets an empty one, because
// QMap::value returns a default. The sale side is told by number: everything below 40, and 360,
// which belongs with the sale positions despite its size.
D::Position position(int n, T type, R rule, const QString &source = QString(),
                     const QString &companion = QString(), bool required = false) {
    D::Position pos;
    pos.name = p(n);
    pos.caption = captions().value(n);
    pos.type = type;
    pos.rule = rule;
    pos.source = source;
    pos.companion = companion;
    pos.required = required;
    pos.fromSale = n < 40 || n == 360;
    return pos;
}

// A position taken from the register column of the same number: summed(15, type, 16) reads K_15
// and names P_16 as its companion. Companion 0 means none, which works because no position has
// that number.
D::Position summed(int n, T type = T::WholeAmount, int companion = 0) {
    return position(n, type, R::Summed, k(n), companion ? p(companion) : QString());
}

// A position with no source formula, since the registers cannot supply its value.
D::Position user(int n, T type) {
    return position(n, type, R::User);
}

// Lists the declaration's positions for variant v. Each Computed formula reads only positions
// placed above it (P_62 reads P_53 and P_54, P_53 reads P_51, P_51 reads P_38 and P_48), so one
// pass from the top can work them all out. Keep that when inserting a position.
QList<D::Position> positions(int v) {
    QList<D::Position> r;
    r << summed(10) << summed(11) << summed(12, T::WholeAmount, 11) << summed(13)
      << summed(14, T::WholeAmount, 13);
    // Base and tax name each other as companions: 15 with 16, 17 with 18, 19 with 20. The
    // positions 12 and 14 above point one way only, to the 11 and 13 they are part of.
    for (int n : {15, 17, 19})
        r << summed(n, T::WholeAmount, n + 1) << summed(n + 1, T::WholeAmount, n);
    r << summed(21) << summed(22);
    for (int n : {23, 25, 27, 29, 31})
        r << summed(n, T::WholeAmount, n + 1) << summed(n + 1, T::WholeAmount, n);
    // Tax amounts without a base of their own, hence no companion.
    for (int n : {33, 34, 35, 36})
        r << summed(n, T::WholeNonNegative);
    if (v >= 3)
        r << summed(360, T::WholeNonNegative);
    // P_12 and P_14 are left out on purpose: their captions say "w tym", so their amounts are
    // already inside P_11 and P_13 and would count twice.
    r << position(37, T::WholeAmount, R::Computed,
                  sum({10, 11, 13, 15, 17, 19, 21, 22, 23, 25, 27, 29, 31}, {}, p));
    // From variant 3 the formula ends in "- P_35 - P_36 - P_360". The same numbers, as K_ names,
    // form the sale control total in describe(); change both together, or the declaration and the
    // register total will disagree.
    r << position(38, T::WholeAmount, R::Computed,
                  sum({16, 18, 20, 24, 26, 28, 30, 32, 33, 34},
                      v >= 3 ? QList<int>{35, 36, 360} : QList<int>{35, 36}, p),
                  QString(), true);
    r << user(39, T::WholeNonNegative);
    for (int n : {40, 42})
        r << summed(n, T::WholeAmount, n + 1) << summed(n + 1, T::WholeAmount, n);
    // The sign lives in the type: P_46 can only lower the tax and P_47 only raise it. That is why
    // P_48 simply adds both.
    r << summed(44) << summed(45) << summed(46, T::WholeNonPositive) << summed(47, T::WholeNonNegative);
    // Adds the carried-over P_39 to the tax columns. P_39 has no K_ column, so the purchase
    // control total in describe() has the same terms without it.
    r << position(48, T::WholeAmount, R::Computed, sum({39, 41, 43, 44, 45, 46, 47}, {}, p));
    r << user(49, T::WholeNonNegative) << user(50, T::WholeNonNegative);
    // With P_38 = 1000, P_48 = 600, P_49 = 100 and P_50 = 0 the difference is 400, above zero, and
    // the result is 300. With P_48 = 1000 the condition fails and the result is 0, whatever P_49
    // holds.
    r << position(51, T::WholeNonNegative, R::Computed,
                  QStringLiteral("P_38 - P_48 > 0 ? P_38 - P_48 - P_49 - P_50 : 0"), QString(), true);
    r << user(52, T::WholeNonNegative);
    // The surplus differs by variant. Take P_38 = 1000, P_48 = 1000, P_49 = 100 and the rest 0, so
    // P_51 is 0: variants 2 and 3 give 100, variant 1 gives 0 because it does not read P_49. Only
    // variant 3 also adds P_50. From variant 2 on a positive P_51 forces 0, so tax to pay and a
    // surplus never appear together.
    const QString p53 =
        v >= 3   ? QStringLiteral("P_51 > 0 ? 0 : (P_48 + P_49 + P_50 + P_52 - P_38 > 0 ? "
                                    "P_48 - P_38 + P_49 + P_50 + P_52 : 0)")
        : v == 2 ? QStringLiteral(
                       "P_51 > 0 ? 0 : (P_48 + P_49 + P_52 - P_38 >= 0 ? P_48 - P_38 + P_49 + P_52 : 0)")
                 : QStringLiteral("P_48 - P_38 >= 0 ? P_48 - P_38 + P_52 : 0");
    r << position(53, T::WholeNonNegative, R::Computed, p53);
    r << user(54, T::WholeNonNegative);
    // The ways of refund a variant offers: 540 and 560 come with variant 2, and 57 is gone in
    // variant 3.
    const QList<int> ways = v == 1   ? QList<int>{55, 56, 57, 58}
                            : v == 2 ? QList<int>{540, 55, 56, 560, 57, 58}
                                     : QList<int>{540, 55, 56, 560, 58};
    for (int n : ways)
        r << user(n, T::Flag);
    r << user(59, T::Flag) << user(60, T::WholeNonNegative) << user(61, T::Text);
    // What remains after the refund: a surplus of 350 with 100 in P_54 carries 250 forward.
    r << position(62, T::WholeNonNegative, R::Computed, QStringLiteral("P_53 - P_54"));
    for (int n : {63, 64, 65, 66})
        r << user(n, T::Flag);
    if (v >= 2)
        r << user(660, T::Flag);
    r << user(67, T::Flag);
    // The formula uses K_ names, unlike the Computed ones, because it adds register columns over
    // the marked rows only. describe() sets which rows are marked. P_68 (bases) and P_69 (taxes)
    // are companions of each other.
    r << position(68, T::WholeNonPositive, R::Marked, sum({15, 17, 19}, {}, k), p(69));
    r << position(69, T::WholeNonPositive, R::Marked, sum({16, 18, 20}, {}, k), p(68));
    // These two have no number, so position() cannot build them; they are filled by hand and their
    // rule stays at the default.
    D::Position ordzu;
    ordzu.name = QStringLiteral("P_ORDZU");
    ordzu.caption = s("Uzasadnienie przyczyn złożenia korekty");
    ordzu.type = T::Text;
    D::Position pouczenia;
    pouczenia.name = QStringLiteral("Pouczenia");
    pouczenia.caption = s("Zapoznanie się z pouczeniami (1)");
    pouczenia.type = T::Flag;
    pouczenia.required = true;
    r << ordzu << pouczenia;
    return r;
}

D::Field field(const char *name, T type = T::Text, const char *caption = "") {
    return {QString::fromLatin1(name), type, s(caption)};
}

// Shared by sale and purchase rows from variant 3. describe() refers to NrKSeF, DI and OFF by the
// same names, so a renamed field has to be changed there too.
QList<D::Field> ksefFields() {
    return {field("NrKSeF", T::Code, "Numer KSeF"),
            field("OFF", T::Flag, "Faktura w trybie awarii albo offline"),
            field("BFK", T::Flag, "Faktura poza KSeF"), field("DI", T::Flag, "Dowód inny niż faktura")};
}

// Fields of one sale row. LpSprzedazy, DowodSprzedazy and NrKontrahenta are named again in the
// sale control of describe(), and the two spellings must match.
QList<D::Field> saleRow(int v) {
    QList<D::Field> r = {field("LpSprzedazy", T::Count), field("KodKrajuNadaniaTIN", T::Code),
                         field("NrKontrahenta"),         field("NazwaKontrahenta"),
                         field("DowodSprzedazy"),        field("DataWystawienia", T::Date),
                         field("DataSprzedazy", T::Date)};
    if (v >= 3)
        r += ksefFields();
    r << field("TypDokumentu", T::Code);
    // Padded to two digits with zeros: GTU_01, GTU_02, up to GTU_13.
    for (int i = 1; i <= 13; ++i)
        r << D::Field{QStringLiteral("GTU_%1").arg(i, 2, 10, QLatin1Char('0')), T::Flag, QString()};
    // Variant 1 starts with SW and EE and ends with MPP; later variants start with WSTO_EE and IED
    // and have no MPP. The ten flags between them are common.
    const QStringList flags = (v == 1 ? QStringList{QStringLiteral("SW"), QStringLiteral("EE")}
                                      : QStringList{QStringLiteral("WSTO_EE"), QStringLiteral("IED")}) +
                              QStringList{QStringLiteral("TP"),
                                          QStringLiteral("TT_WNT"),
                                          QStringLiteral("TT_D"),
                                          QStringLiteral("MR_T"),
                                          QStringLiteral("MR_UZ"),
                                          QStringLiteral("I_42"),
                                          QStringLiteral("I_63"),
                                          QStringLiteral("B_SPV"),
                                          QStringLiteral("B_SPV_DOSTAWA"),
                                          QStringLiteral("B_MPV_PROWIZJA")} +
                              (v == 1 ? QStringList{QStringLiteral("MPP")} : QStringList{});
    for (const QString &f : flags)
        r << D::Field{f, T::Flag, QString()};
    // The mark that decides whether a row counts for P_68 and P_69; TerminPlatnosci, which follows
    // from variant 2, is the second condition there.
    r << field("KorektaPodstawyOpodt", T::Flag);
    if (v >= 2)
        r << field("TerminPlatnosci", T::Date) << field("DataZaplaty", T::Date);
    // Columns are of type Amount, while the positions they feed are whole amounts. K_360 needs its
    // own line since it lies outside the run from 10 to 36.
    for (int n = 10; n <= 36; ++n)
        r << D::Field{k(n), T::Amount, captions().value(n)};
    if (v >= 3)
        r << D::Field{k(360), T::Amount, captions().value(360)};
    r << field("SprzedazVAT_Marza", T::Amount, "Sprzedaż brutto na zasadach marży");
    return r;
}

// Mirrors saleRow() for purchases. MPP stays here in variant 1 only, as on the sale side, and the
// columns run from K_40 to K_47 in every variant.
QList<D::Field> purchaseRow(int v) {
    QList<D::Field> r = {field("LpZakupu", T::Count), field("KodKrajuNadaniaTIN", T::Code),
                         field("NrDostawcy"),         field("NazwaDostawcy"),
                         field("DowodZakupu"),        field("DataZakupu", T::Date),
                         field("DataWplywu", T::Date)};
    if (v >= 3)
        r += ksefFields();
    r << field("DokumentZakupu", T::Code);
    if (v == 1)
        r << field("MPP", T::Flag);
    r << field("IMP", T::Flag);
    for (int n = 40; n <= 47; ++n)
        r << D::Field{k(n), T::Amount, captions().value(n)};
    r << field("ZakupVAT_Marza", T::Amount, "Nabycie na zasadach marży");
    return r;
}

// Turns one table row into a full description. The steps are not all free to move: family comes
// before key and kodSystemowy, and the positions before the Deklaracja part made from them.
D describe(const Edition &e) {
    const bool monthly = e.kind == 'M';
    const int v = e.wariant;
    D d;
    d.family = QStringLiteral("JPK_V7%1").arg(QLatin1Char(e.kind));
    // The key has no space, "JPK_V7M(3)", while kodSystemowy below has one, "JPK_V7M (3)". They
    // are different strings and cannot stand in for each other.
    d.key = d.family + QStringLiteral("(%1)").arg(v);
    d.layout = D::Layout::JpkV7;
    d.kodFormularza = QStringLiteral("JPK_VAT");
    d.kodSystemowy = d.family + QStringLiteral(" (%1)").arg(v);
    d.wersjaSchemy = QString::fromLatin1(e.wersja);
    d.wariant = QString::number(v);
    d.ns = QString::fromLatin1(e.ns);
    d.etdNs = QString::fromLatin1(etdOf(v));
    d.etdPrefixedSubject = true;
    d.schemaFile = QString::fromLatin1(e.schema);
    d.periods = s(e.periods);
    d.caption = d.kodSystemowy;

    d.declaration.kodFormularza = monthly ? QStringLiteral("VAT-7") : QStringLiteral("VAT-7K");
    d.declaration.kodSystemowy = d.declaration.kodFormularza + QStringLiteral(" (%1)").arg(e.declWariant);
    d.declaration.wersjaSchemy = d.wersjaSchemy;
    d.declaration.wariant = QString::number(e.declWariant);
    d.declaration.quarterly = !monthly;
    d.declaration.positions = positions(v);
    // Variant 1 marks a row by KorektaPodstawyOpodt alone. The second field is set only from
    // variant 2, the same condition under which saleRow() adds it; the note shown to the user has
    // to follow both.
    d.declaration.markElement = QStringLiteral("KorektaPodstawyOpodt");
    if (v >= 2)
        d.declaration.markWith = QStringLiteral("TerminPlatnosci");
    d.declaration.markNote = s("nasze odczytanie: wiersze z KorektaPodstawyOpodt") +
                             (v >= 2 ? s(" i TerminPlatnosci") : QString());
    d.hasDeclaration = true;

    // Derived from the positions, so a position added in positions() reaches the Deklaracja part
    // with the same name, type and caption.
    QList<D::Field> declFields;
    for (const D::Position &pos : d.declaration.positions)
        declFields << D::Field{pos.name, pos.type, pos.caption};
    d.parts = {
        {QStringLiteral("Naglowek"),
         {field("KodFormularza", T::Code), field("WariantFormularza", T::Code),
          field("DataWytworzeniaJPK", T::DateTime, "Data wytworzenia"),
          field("NazwaSystemu", T::Text, "Nazwa systemu"), field("CelZlozenia", T::Code, "Cel złożenia"),
          field("KodUrzedu", T::Code, "Kod urzędu skarbowego"), field("Rok", T::Count, "Rok"),
          field("Miesiac", T::Count, "Miesiąc")}},
        {QStringLiteral("Podmiot1"),
         {field("NIP", T::Code, "NIP"), field("ImiePierwsze", T::Text, "Imię"),
          field("Nazwisko", T::Text, "Nazwisko"), field("DataUrodzenia", T::Date, "Data urodzenia"),
          field("PelnaNazwa", T::Text, "Pełna nazwa"), field("Email", T::Text, "E-mail"),
          field("Telefon", T::Text, "Telefon")}},
        {QStringLiteral("Deklaracja"), declFields},
        {QStringLiteral("SprzedazWiersz"), saleRow(v)},
        {QStringLiteral("ZakupWiersz"), purchaseRow(v)},
    };
    // Filled by position in the order of Control's members. Nearly all are strings, so two swapped
    // values would still compile.
    d.sale = {QStringLiteral("SprzedazCtrl"),
              QStringLiteral("SprzedazWiersz"),
              QStringLiteral("LpSprzedazy"),
              QStringLiteral("LiczbaWierszySprzedazy"),
              QStringLiteral("PodatekNalezny"),
              sum({16, 18, 20, 24, 26, 28, 30, 32, 33, 34},
                  v >= 3 ? QList<int>{35, 36, 360} : QList<int>{35, 36}, k),
              true,
              QString(),
              QStringLiteral("DowodSprzedazy"),
              QStringLiteral("NrKontrahenta")};
    // Sums only tax columns; the net values K_40 and K_42 stay out.
    d.purchase = {QStringLiteral("ZakupCtrl"),
                  QStringLiteral("ZakupWiersz"),
                  QStringLiteral("LpZakupu"),
                  QStringLiteral("LiczbaWierszyZakupow"),
                  QStringLiteral("PodatekNaliczony"),
                  sum({41, 43, 44, 45, 46, 47}, {}, k),
                  false,
                  QString(),
                  QStringLiteral("DowodZakupu"),
                  QStringLiteral("NrDostawcy")};
    // Field and value in one string. TypDokumentu exists only in sale rows, so no purchase row can
    // carry this mark.
    d.skipMark = QStringLiteral("TypDokumentu=FP");
    // Same threshold as for ksefFields(): earlier variants have no such fields to look for.
    if (v >= 3) {
        d.attentionMarks = QStringList{QStringLiteral("DI"), QStringLiteral("OFF")};
        d.ksefNumber = QStringLiteral("NrKSeF");
    }

    d.header.basic = QStringList{QStringLiteral("KodFormularza"), QStringLiteral("WariantFormularza"),
                                 QStringLiteral("kodSystemowy"),  QStringLiteral("wersjaSchemy"),
                                 QStringLiteral("NIP"),           QStringLiteral("Podmiot1"),
                                 QStringLiteral("Rok"),           QStringLiteral("Miesiac")};
    // Each entry holds a field, the Polish prompt for it and the command-line option that goes
    // with it. Unlike in JPK_VAT, CelZlozenia stands here and not among the basic fields.
    d.header.settle = {
        {QStringLiteral("KodUrzedu"), s("Wybierz kod urzędu skarbowego"), QStringLiteral("--kod-urzedu")},
        {QStringLiteral("CelZlozenia"), s("Wybierz cel złożenia (1: złożenie, 2: korekta)"),
         QStringLiteral("--cel")},
        {QStringLiteral("PelnaNazwa"), s("Wybierz pełną nazwę podmiotu"), QStringLiteral("--name")},
        {QStringLiteral("ImiePierwsze"), s("Wybierz imię podatnika"), QStringLiteral("--imie")},
        {QStringLiteral("Nazwisko"), s("Wybierz nazwisko podatnika"), QStringLiteral("--nazwisko")},
        {QStringLiteral("DataUrodzenia"), s("Wybierz datę urodzenia podatnika"),
         QStringLiteral("--data-urodzenia")},
        {QStringLiteral("Email"), s("Wybierz adres e-mail podatnika"), QStringLiteral("--email")},
        {QStringLiteral("Telefon"), s("Wybierz numer telefonu podatnika"), QStringLiteral("--telefon")},
    };
    d.advice = true;
    d.storable = true;
    return d;
}
} // namespace

QList<TFormDescription> TJpkV7Family::forms() {
    QList<D> r;
    for (const Edition &e : kEditions)
        r << describe(e);
    return r;
}
