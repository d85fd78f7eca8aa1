/*
 * Turns a handful of values into a complete JPK_V7 file on disk, so a test states just what it
 * cares about. Rows are first built as field maps with a default contractor, document and date
 * and, where the form calls for one, a KSeF mark; the writer then looks the form up by key and
 * takes element order, namespaces and codes from its description. Control totals come from the
 * rows unless the test states its own. The key must be set before rows are built, since their
 * dates and marks depend on it. An unknown form key or row field ends the process through qFatal.
 */
#include "forms/V7Fixture.h"

#include "forms/FormAdvice.h"
#include "forms/FormRegistry.h"

#include <QFile>

namespace v7test {
namespace {
const TFormDescription &formOf(const QString &key) {
    const TFormDescription *f = TFormRegistry::byKey(key);
    if (!f)
        qFatal("no form %s", qPrintable(key));
    return *f;
}

QString esc(const QString &s) {
    return s.toHtmlEscaped();
}

// Takes the file's own year, or the form's default when that is 0, and pads month and day to two
// digits: the default File with day 10 gives 2026-02-10.
QString date(const File &f, int day) {
    return QStringLiteral("%1-%2-%3")
        .arg(f.year ? f.year : yearOf(f.key))
        .arg(f.month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

// Forms with an empty ksefNumber get their fields back unchanged. For the others, BFK is set to 1
// when the caller gave none of the four marks; a row that came with OFF keeps it and gets no
// second mark.
Fields withMark(const File &f, Fields fields) {
    if (formOf(f.key).ksefNumber.isEmpty())
        return fields;
    for (const char *mark : {"NrKSeF", "OFF", "BFK", "DI"})
        if (fields.contains(QLatin1String(mark)))
            return fields;
    fields.insert(QStringLiteral("BFK"), QStringLiteral("1"));
    return fields;
}

// The row's fields in the order of the form's part.
QString rowText(const TFormDescription::Part &part, const QString &row, const QString &number, int lp,
                const Fields &fields) {
    // The first arg call fills %1 and %2 wherever they occur; the later arg(lp) takes %3, the
    // lowest placeholder left.
    QString s = QStringLiteral("    <%1>\n      <%2>%3</%2>\n").arg(row, number).arg(lp);
    for (const TFormDescription::Field &field : part.fields)
        if (fields.contains(field.name))
            s += QStringLiteral("      <%1>%2</%1>\n").arg(field.name, esc(fields.value(field.name)));
    // The loop above follows the form's fields and would drop a name the form lacks without a
    // word. So each given field is looked up again, and a stray one stops the run.
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        bool known = false;
        for (const TFormDescription::Field &field : part.fields)
            known = known || field.name == it.key();
        if (!known)
            qFatal("field %s is not in %s", qPrintable(it.key()), qPrintable(row));
    }
    return s + QStringLiteral("    </%1>\n").arg(row);
}

void addUp(const QList<Fields> &rows, bool sale, const TFormDescription &form, TRegisterTotals &t) {
    for (const Fields &r : rows) {
        // skipMark has the shape name=value. A sale row that carries this pair goes to
        // saleSkipped, which keeps its amounts apart from the other sales; purchases have no such
        // split.
        const bool skipped = sale && r.value(form.skipMark.section(QLatin1Char('='), 0, 0)) ==
                                         form.skipMark.section(QLatin1Char('='), 1);
        // The digits after K_ are the index: K_19 adds its amount under 19, on top of earlier
        // rows. Fields without the prefix, such as DowodSprzedazy, are passed over.
        for (auto it = r.begin(); it != r.end(); ++it)
            if (it.key().startsWith(QLatin1String("K_")))
                (sale ? (skipped ? t.saleSkipped : t.sale) : t.purchase)[it.key().mid(2).toInt()] +=
                    *TMoney::parse(it.value().toStdString());
    }
}
} // namespace

// Only the variant at the end of the key counts, so the M and K forms of one variant share a year.
int yearOf(const QString &key) {
    return key.endsWith(QLatin1String("(1)")) ? 2021 : key.endsWith(QLatin1String("(2)")) ? 2023 : 2026;
}

Fields sale(const File &f, const QString &document, const Fields &fields) {
    Fields r = {{QStringLiteral("NrKontrahenta"), QStringLiteral("1234563218")},
                {QStringLiteral("NazwaKontrahenta"), QStringLiteral("Odbiorca Sp. z o.o.")},
                {QStringLiteral("DowodSprzedazy"), document},
                {QStringLiteral("DataWystawienia"), date(f, 10)}};
    // insert replaces an existing key, so the caller's value wins over a default above. withMark
    // comes last because it must see the marks the caller gave.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        r.insert(it.key(), it.value());
    return withMark(f, r);
}

Fields purchase(const File &f, const QString &document, const Fields &fields) {
    Fields r = {{QStringLiteral("NrDostawcy"), QStringLiteral("7740001454")},
                {QStringLiteral("NazwaDostawcy"), QStringLiteral("Dostawca S.A.")},
                {QStringLiteral("DowodZakupu"), document},
                {QStringLiteral("DataZakupu"), date(f, 8)}};
    // The caller's fields override the defaults here too, so a test can replace the supplier or
    // the date.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        r.insert(it.key(), it.value());
    return withMark(f, r);
}

QString write(const File &f, const QString &path) {
    const TFormDescription &form = formOf(f.key);
    const int year = f.year ? f.year : yearOf(f.key);
    QString s =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<JPK xmlns=\"%1\" xmlns:etd=\"%2\">\n")
            .arg(form.ns, form.etdNs);
    // Each arg call fills the lowest placeholders still open, so the calls must keep the order of
    // the numbers. The creation date takes yearOf and not the year of the period: setting
    // File::year moves Rok but leaves DataWytworzeniaJPK.
    s += QStringLiteral("  <Naglowek>\n    <KodFormularza kodSystemowy=\"%1\" "
                        "wersjaSchemy=\"%2\">JPK_VAT</KodFormularza>\n"
                        "    <WariantFormularza>%3</WariantFormularza>\n"
                        "    <DataWytworzeniaJPK>%4-03-05T10:00:00Z</DataWytworzeniaJPK>\n"
                        "    <NazwaSystemu>Generator testowy</NazwaSystemu>\n"
                        "    <CelZlozenia poz=\"P_7\">%5</CelZlozenia>\n    <KodUrzedu>%6</KodUrzedu>\n"
                        "    <Rok>%7</Rok>\n    <Miesiac>%8</Miesiac>\n  </Naglowek>\n")
             .arg(form.kodSystemowy, form.wersjaSchemy, form.wariant)
             .arg(yearOf(f.key))
             .arg(f.cel, f.office)
             .arg(year)
             .arg(f.month);
    s += QStringLiteral("  <Podmiot1 rola=\"Podatnik\">\n");
    // A natural person's identity fields carry the etd prefix declared on the root, while Email
    // and Telefon do not. The closing tag further down repeats this choice.
    if (f.natural)
        s += QStringLiteral(
                 "    <OsobaFizyczna>\n      <etd:NIP>%1</etd:NIP>\n      "
                 "<etd:ImiePierwsze>%2</etd:ImiePierwsze>\n"
                 "      <etd:Nazwisko>%3</etd:Nazwisko>\n      <etd:DataUrodzenia>%4</etd:DataUrodzenia>\n")
                 .arg(f.nip, esc(f.first), esc(f.last), f.birth);
    else
        s +=
            QStringLiteral("    <OsobaNiefizyczna>\n      <NIP>%1</NIP>\n      <PelnaNazwa>%2</PelnaNazwa>\n")
                .arg(f.nip, esc(f.name));
    s += QStringLiteral("      <Email>%1</Email>\n").arg(esc(f.email));
    if (!f.phone.isEmpty())
        s += QStringLiteral("      <Telefon>%1</Telefon>\n").arg(esc(f.phone));
    s += f.natural ? QStringLiteral("    </OsobaFizyczna>\n") : QStringLiteral("    </OsobaNiefizyczna>\n");
    s += QStringLiteral("  </Podmiot1>\n");
    if (f.declaration) {
        const TFormDescription::Declaration &d = form.declaration;
        s += QStringLiteral("  <Deklaracja>\n    <Naglowek>\n      <KodFormularzaDekl kodSystemowy=\"%1\" "
                            "kodPodatku=\"VAT\" "
                            "rodzajZobowiazania=\"Z\" wersjaSchemy=\"%2\">%3</KodFormularzaDekl>\n"
                            "      <WariantFormularzaDekl>%4</WariantFormularzaDekl>\n")
                 .arg(d.kodSystemowy, d.wersjaSchemy, d.kodFormularza, d.wariant);
        // Integer division maps months to quarters: 2 gives 4 / 3 = 1, and 12 gives 14 / 3 = 4.
        if (d.quarterly)
            s += QStringLiteral("      <Kwartal>%1</Kwartal>\n").arg((f.month + 2) / 3);
        s += QStringLiteral("    </Naglowek>\n    <PozycjeSzczegolowe>\n");
        // The form's order decides, not the map's. Unlike a row field, a position the form does
        // not know is left out silently; Pouczenia has its own element after the list.
        for (const TFormDescription::Position &p : d.positions)
            if (p.name.startsWith(QLatin1String("P_")) && f.positions.contains(p.name))
                s += QStringLiteral("      <%1>%2</%1>\n").arg(p.name, esc(f.positions.value(p.name)));
        s += QStringLiteral("    </PozycjeSzczegolowe>\n    <Pouczenia>%1</Pouczenia>\n  </Deklaracja>\n")
                 .arg(f.positions.value(QStringLiteral("Pouczenia"), QStringLiteral("1")));
    }
    TRegisterTotals t;
    addUp(f.sales, true, form, t);
    addUp(f.purchases, false, form, t);
    s += QStringLiteral("  <Ewidencja>\n");
    const TFormDescription::Part *salePart = form.part(form.sale.row);
    const TFormDescription::Part *purchasePart = form.part(form.purchase.row);
    for (int i = 0; i < f.sales.size(); ++i)
        s += rowText(*salePart, form.sale.row, form.sale.number, i + 1, f.sales[i]);
    // A stated count or total is written as it stands, even if it contradicts the rows, which lets
    // a test make a file with wrong controls.
    s += QStringLiteral("    <SprzedazCtrl>\n      <LiczbaWierszySprzedazy>%1</LiczbaWierszySprzedazy>\n"
                        "      <PodatekNalezny>%2</PodatekNalezny>\n    </SprzedazCtrl>\n")
             .arg(f.saleCount.isEmpty() ? QString::number(f.sales.size()) : f.saleCount,
                  f.saleTotal.isEmpty()
                      ? QString::fromStdString(TFormAdvice::controlTotal(form, t, true).format(2))
                      : f.saleTotal);
    for (int i = 0; i < f.purchases.size(); ++i)
        s += rowText(*purchasePart, form.purchase.row, form.purchase.number, i + 1, f.purchases[i]);
    s += QStringLiteral("    <ZakupCtrl>\n      <LiczbaWierszyZakupow>%1</LiczbaWierszyZakupow>\n"
                        "      <PodatekNaliczony>%2</PodatekNaliczony>\n    </ZakupCtrl>\n")
             .arg(f.purchaseCount.isEmpty() ? QString::number(f.purchases.size()) : f.purchaseCount,
                  f.purchaseTotal.isEmpty()
                      ? QString::fromStdString(TFormAdvice::controlTotal(form, t, false).format(2))
                      : f.purchaseTotal);
    s += QStringLiteral("  </Ewidencja>\n</JPK>\n");
    // The text is encoded as UTF-8 to match the XML declaration. QFile flushes and closes when it
    // goes out of scope, so the caller can read the file at once.
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(s.toUtf8()) < 0)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}
} // namespace v7test
