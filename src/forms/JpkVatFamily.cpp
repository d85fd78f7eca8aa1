/*
 * Describes the three JPK_VAT variants, which have registers but no declaration. base() sets what
 * follows from the variant number, and forms() then adds the schema data, parts, control totals
 * and column pairs of each. Variants 2 and 3 share their row fields, formulas and pairs, while
 * variant 1 has its own numbering. Formulas are only written here as text over K_ columns.
 */
#include "forms/JpkVatFamily.h"

namespace {
using D = TFormDescription;
using T = D::Type;

D::Field f(const char *name, T type = T::Text) {
    return {QString::fromLatin1(name), type, QString()};
}

// Gives each name the type Text, also where it speaks of a date, such as DataSprzedazy. A list
// that needs other types has to call f() for each field, as header() does.
QList<D::Field> texts(std::initializer_list<const char *> names) {
    QList<D::Field> r;
    for (const char *n : names)
        r << f(n);
    return r;
}

// Both ends are included: amounts(43, 50) gives K_43 to K_50, eight columns. A from above to gives
// an empty list.
QList<D::Field> amounts(int from, int to) {
    QList<D::Field> r;
    for (int n = from; n <= to; ++n)
        r << D::Field{QStringLiteral("K_%1").arg(n), T::Amount, QString()};
    return r;
}

// plus({16, 18}, {38}) gives "K_16 + K_18 - K_38". As the minus is joined with a leading space,
// add needs at least one number whenever subtract has some.
QString plus(std::initializer_list<int> add, std::initializer_list<int> subtract = {}) {
    QStringList terms;
    for (int n : add)
        terms << QStringLiteral("K_%1").arg(n);
    QString s = terms.join(QStringLiteral(" + "));
    for (int n : subtract)
        s += QStringLiteral(" - K_%1").arg(n);
    return s;
}

// The two registers differ only in names; the caller brings the formula. published is a remark on
// where the formula comes from, used by variant 1 and left empty by the others. The values follow
// the order of Control's members, and the last two, which JPK_V7 fills with the document and
// contractor fields, are empty here.
D::Control control(bool sale, const QString &formula, const QString &published = QString()) {
    if (sale)
        return {QStringLiteral("SprzedazCtrl"),
                QStringLiteral("SprzedazWiersz"),
                QStringLiteral("LpSprzedazy"),
                QStringLiteral("LiczbaWierszySprzedazy"),
                QStringLiteral("PodatekNalezny"),
                formula,
                false,
                published,
                QString(),
                QString()};
    return {QStringLiteral("ZakupCtrl"),
            QStringLiteral("ZakupWiersz"),
            QStringLiteral("LpZakupu"),
            QStringLiteral("LiczbaWierszyZakupow"),
            QStringLiteral("PodatekNaliczony"),
            formula,
            false,
            published,
            QString(),
            QString()};
}

// Relies on the tax having the number right after its net amount: pairs({15, 17}) gives (15, 16)
// and (17, 18). A column whose tax sits elsewhere cannot be listed this way.
QList<QPair<int, int>> pairs(std::initializer_list<int> nets) {
    QList<QPair<int, int>> r;
    for (int n : nets)
        r << qMakePair(n, n + 1);
    return r;
}

// The part that depends on the number alone. The main split is variant 3 against the other two,
// because its subject has no address.
D base(int wariant) {
    D d;
    d.key = QStringLiteral("JPK_VAT(%1)").arg(wariant);
    d.family = QStringLiteral("JPK_VAT");
    d.layout = D::Layout::JpkVat;
    d.kodFormularza = QStringLiteral("JPK_VAT");
    d.kodSystemowy = QStringLiteral("JPK_VAT (%1)").arg(wariant);
    d.wariant = QString::number(wariant);
    d.caption = QStringLiteral("JPK_VAT (%1)").arg(wariant);
    d.storable = true;
    d.dropsZeroAmounts = true;
    d.rowTypAttribute = wariant != 3;
    d.header.basic = QStringList{QStringLiteral("KodFormularza"), QStringLiteral("WariantFormularza"),
                                 QStringLiteral("kodSystemowy"),  QStringLiteral("wersjaSchemy"),
                                 QStringLiteral("CelZlozenia"),   QStringLiteral("NIP")};
    // Each choice joins a field, the prompt for it and a command-line option. The city is used
    // only in variants 1 and 2.
    const D::Choice city{QStringLiteral("Miejscowosc"), QStringLiteral("Wybierz nazwę miejscowości"),
                         QStringLiteral("--city")};
    const D::Choice name{QStringLiteral("PelnaNazwa"), QStringLiteral("Wybierz pełną nazwę podmiotu"),
                         QStringLiteral("--name")};
    if (wariant != 3) {
        d.header.basic << QStringLiteral("DomyslnyKodWaluty") << QStringLiteral("kodUrzedu")
                       << QStringLiteral("KodKraju");
        d.header.settle = {city, name};
        // Together with basic and settle this covers addressSubject() exactly once: NIP and
        // KodKraju are basic, Miejscowosc and PelnaNazwa are settled, the other nine are optional.
        // A field added to the subject needs a place in one of the three lists.
        d.header.optional =
            QStringList{QStringLiteral("REGON"),    QStringLiteral("Wojewodztwo"), QStringLiteral("Powiat"),
                        QStringLiteral("Gmina"),    QStringLiteral("Ulica"),       QStringLiteral("NrDomu"),
                        QStringLiteral("NrLokalu"), QStringLiteral("KodPocztowy"), QStringLiteral("Poczta")};
    } else {
        // The subject of variant 3 is just NIP, PelnaNazwa and Email, one in each list.
        d.header.settle = {name};
        d.header.optional = QStringList{QStringLiteral("Email")};
    }
    return d;
}

// Variants 1 and 2 pass true and get the currency and the tax office; variant 3 passes false and
// gets NazwaSystemu instead.
QList<D::Field> header(bool withCurrency) {
    QList<D::Field> h = {f("KodFormularza", T::Code), f("WariantFormularza", T::Code),
                         f("CelZlozenia", T::Code),   f("DataWytworzeniaJPK", T::DateTime),
                         f("DataOd", T::Date),        f("DataDo", T::Date)};
    if (withCurrency)
        h << f("DomyslnyKodWaluty", T::Code) << f("KodUrzedu", T::Code);
    else
        h << f("NazwaSystemu");
    return h;
}

QList<D::Field> addressSubject() {
    return texts({"NIP", "PelnaNazwa", "REGON", "KodKraju", "Wojewodztwo", "Powiat", "Gmina", "Ulica",
                  "NrDomu", "NrLokalu", "Miejscowosc", "KodPocztowy", "Poczta"});
}
} // namespace

QList<TFormDescription> TJpkVatFamily::forms() {
    // Shared by variants 1 and 2; variant 3 sets no etdNs.
    const QString etd =
        QStringLiteral("http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/01/25/eD/DefinicjeTypy/");
    QList<D> r;

    D v1 = base(1);
    v1.ns = QStringLiteral("http://jpk.mf.gov.pl/wzor/2016/03/09/03094/");
    v1.etdNs = etd;
    v1.etdPrefixedSubject = true;
    v1.wersjaSchemy = QStringLiteral("1-0");
    v1.schemaFile = QStringLiteral("Schemat_JPK_VAT(1)_v1-0.xsd");
    v1.periods = QStringLiteral("07.2016–12.2016");
    v1.parts = {
        {QStringLiteral("Naglowek"), header(true)},
        {QStringLiteral("Podmiot1"), addressSubject()},
        {QStringLiteral("SprzedazWiersz"), texts({"LpSprzedazy", "DataSprzedazy", "DataWystawienia",
                                                  "NrDokumentu", "NazwaNabywcy", "AdresNabywcy"}) +
                                               amounts(10, 38)},
        {QStringLiteral("ZakupWiersz"), texts({"LpZakupu", "NazwaWystawcy", "AdresWystawcy", "NrIdWystawcy",
                                               "NrFaktury", "DataWplywuFaktury"}) +
                                            amounts(42, 48)},
    };
    // The schema names no formula for variant 1; this is ours, with the
    // fields of variant 1 (purchase pairs one number lower).
    const QString ours = QStringLiteral("nasze odczytanie (schemat nie podaje wzoru)");
    // K_38 is subtracted, the rest added: with K_20 = 230, K_38 = 30 and the others 0 the total is
    // 200. The base columns, such as K_19, take no part.
    v1.sale = control(true, plus({16, 18, 20, 24, 26, 28, 30, 33, 35, 36, 37}, {38}), ours);
    v1.purchase = control(false, plus({43, 45, 46, 47, 48}), ours);
    // The first nine are sale pairs, the last two (42, 44) purchase pairs. Columns such as K_21 or
    // K_36 have no partner and are left out.
    v1.amountPairs = pairs({15, 17, 19, 23, 25, 27, 29, 32, 34, 42, 44});
    // Variant 1 alone refuses differing optional fields, so it needs two messages, one for REGON
    // and one for the address fields. Variants 2 and 3 leave such fields out and carry a single
    // message saying so.
    v1.header.policy = D::Optional::Refuse;
    v1.header.refuseMessage = QStringLiteral("Niezgodny REGON w nagłówkach plików JPK_VAT (1)");
    v1.header.refuseMessageRest = QStringLiteral("Niezgodne dane adresowe w nagłówkach plików JPK_VAT (1)");
    v1.header.writeOptional = true;
    // The list takes a copy, so v1 has to be complete by now; a later change to it would not reach
    // the result.
    r << v1;

    // From here on shared by variants 2 and 3, so an edit to these constants changes both forms.
    // Compared with variant 1 the sale columns gain K_39.
    const QList<D::Field> saleRow =
        texts({"LpSprzedazy", "NrKontrahenta", "NazwaKontrahenta", "AdresKontrahenta", "DowodSprzedazy",
               "DataWystawienia", "DataSprzedazy"}) +
        amounts(10, 39);
    // Columns run from K_43 to K_50, while variant 1 has K_42 to K_48.
    const QList<D::Field> purchaseRow = texts({"LpZakupu", "NrDostawcy", "NazwaDostawcy", "AdresDostawcy",
                                               "DowodZakupu", "DataZakupu", "DataWplywu"}) +
                                        amounts(43, 50);
    // Subtracts both K_38 and K_39, where variant 1 subtracts K_38 only.
    const D::Control sale = control(true, plus({16, 18, 20, 24, 26, 28, 30, 33, 35, 36, 37}, {38, 39}));
    const D::Control purchase = control(false, plus({44, 46, 47, 48, 49, 50}));
    // The last two pairs start at 43 and 45, one higher than in variant 1, in step with the
    // shifted purchase columns. Using the list of variant 1 here would join a tax with the next
    // net amount.
    const QList<QPair<int, int>> pairs23 = pairs({15, 17, 19, 23, 25, 27, 29, 32, 34, 43, 45});

    D v2 = base(2);
    v2.ns = QStringLiteral("http://jpk.mf.gov.pl/wzor/2016/10/26/10261/");
    v2.etdNs = etd;
    v2.wersjaSchemy = QStringLiteral("1-0");
    v2.schemaFile = QStringLiteral("Schemat_JPK_VAT(2)_v1-0.xsd");
    v2.periods = QStringLiteral("01.2017–12.2017");
    v2.parts = {{QStringLiteral("Naglowek"), header(true)},
                {QStringLiteral("Podmiot1"), addressSubject()},
                {QStringLiteral("SprzedazWiersz"), saleRow},
                {QStringLiteral("ZakupWiersz"), purchaseRow}};
    v2.sale = sale;
    v2.purchase = purchase;
    v2.amountPairs = pairs23;
    v2.header.policy = D::Optional::Skip;
    // The \r\n splits the message into two lines: what differs, then what happens to it in the
    // merged file.
    v2.header.skipMessage =
        QStringLiteral("Niezgodne opcjonalne atrybuty (Adresowe lub REGON) w nagłówkach plików "
                       "JPK_VAT(2)\r\nW pliku scalonym zostaną pominięte");
    r << v2;

    D v3 = base(3);
    v3.ns = QStringLiteral("http://jpk.mf.gov.pl/wzor/2017/11/13/1113/");
    v3.wersjaSchemy = QStringLiteral("1-1");
    v3.schemaFile = QStringLiteral("Schemat_JPK_VAT(3)_v1-1.xsd");
    v3.periods = QStringLiteral("01.2018–09.2020");
    // Only the header and the subject are new in this variant; both row parts are those of variant
    // 2.
    v3.parts = {{QStringLiteral("Naglowek"), header(false)},
                {QStringLiteral("Podmiot1"), texts({"NIP", "PelnaNazwa", "Email"})},
                {QStringLiteral("SprzedazWiersz"), saleRow},
                {QStringLiteral("ZakupWiersz"), purchaseRow}};
    v3.sale = sale;
    v3.purchase = purchase;
    v3.amountPairs = pairs23;
    v3.header.policy = D::Optional::Skip;
    v3.header.skipMessage = QStringLiteral("Niezgodne opcjonalne atrybuty (Email) w nagłówkach plików "
                                           "JPK_VAT(3)\r\nW pliku scalonym zostaną pominięte");
    r << v3;
    return r;
}
