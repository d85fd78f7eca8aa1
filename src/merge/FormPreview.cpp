/*
 * Builds an HTML page with Polish texts about one JPK_V7 file: its header, its register sums or
 * its declaration. TFormPreview::html finds the form by the root element's namespace, streams the
 * file through a TRegisterScan and passes the totals to page, which calls the builder of the
 * wanted part. The builders only read the form and the totals, and put their rows together with
 * the small helpers at the top. Nothing is kept between calls.
 */
#include "merge/FormPreview.h"

#include "forms/DeclarationRebuild.h"
#include "forms/FormAdvice.h"
#include "forms/FormRegistry.h"
#include "jpkxml/RegisterScan.h"
#include "jpkxml/XmlStream.h"

#include <QFileInfo>

namespace {
using T = TFormDescription::Type;

// Text from the file must pass through here before it is put into markup, or a name such as "A & B
// <C>" would break the page.
QString esc(const QString &s) {
    return s.toHtmlEscaped();
}

// The sign only selects the style class; the text itself comes from displayAmount with the given
// number of decimals.
QString money(const TMoney &m, int decimals) {
    const QString text = TDeclarationRebuild::displayAmount(m, decimals);
    return QStringLiteral("<span class=\"%1\">%2</span>")
        .arg(m.isNegative() ? QStringLiteral("kwota-ujemna") : QStringLiteral("kwota"), esc(text));
}

// The label is plain text and escaped here, but the second argument is inserted as it is, so
// callers pass finished HTML from value or money. Both go into one arg call, which doesn't look
// for place markers inside inserted text: a taxpayer's name containing "%1" stays unchanged.
QString row(const QString &label, const QString &valueHtml) {
    return QStringLiteral(
               "<tr><td class=\"opis-pozycji\" width=\"45%\">%1</td><td class=\"pozycja\">%2</td></tr>")
        .arg(esc(label), valueHtml);
}

QString section(const QString &title) {
    return QStringLiteral("<tr><td class=\"tytul-sekcja\" colspan=\"2\">%1</td></tr>").arg(esc(title));
}

// A missing field and an empty one look the same here: both show "brak".
QString value(const QString &text) {
    return text.isEmpty() ? QStringLiteral("<span class=\"brak\">brak</span>")
                          : QStringLiteral("<span class=\"wartosc-pozycji\">%1</span>").arg(esc(text));
}

// The rows are joined with plus rather than arg, so percent signs in their text are left alone.
QString table(const QString &rows) {
    return QStringLiteral("<table class=\"normalna\" width=\"100%\" border=\"1\" cellspacing=\"0\" "
                          "cellpadding=\"4\">") +
           rows + QStringLiteral("</table>");
}

QString monthName(int m) {
    static const char *const names[] = {"styczeń",  "luty",        "marzec",   "kwiecień",
                                        "maj",      "czerwiec",    "lipiec",   "sierpień",
                                        "wrzesień", "październik", "listopad", "grudzień"};
    // A number outside 1 to 12 is shown as it is instead of reading past the table.
    return m >= 1 && m <= 12 ? QString::fromUtf8(names[m - 1]) : QString::number(m);
}

QString headerPart(const TFormDescription &form, const TRegisterTotals &t) {
    auto h = [&](const char *name) { return t.header.value(QLatin1String(name)); };
    QString rows = section(QStringLiteral("Nagłówek"));
    rows += row(QStringLiteral("Formularz"),
                value(form.caption + QStringLiteral(", schemat ") + form.wersjaSchemy));
    // Codes other than 1 and 2 are shown unchanged, and a missing one as "brak".
    const QString cel = h("CelZlozenia");
    rows +=
        row(QStringLiteral("Cel złożenia"), value(cel == QLatin1String("1") ? QStringLiteral("1 — złożenie")
                                                  : cel == QLatin1String("2") ? QStringLiteral("2 — korekta")
                                                                              : cel));
    // toInt gives 0 for a missing or non-numeric month; the period then starts with "0" and no
    // quarter is added.
    const int month = h("Miesiac").toInt();
    QString period = monthName(month) + QLatin1Char(' ') + h("Rok");
    // Whole-number division turns the month into its quarter: 3 gives 5 / 3 = 1, 4 gives 6 / 3 =
    // 2, 12 gives 14 / 3 = 4.
    if (form.declaration.quarterly && month >= 1)
        period += QStringLiteral(" (kwartał %1)").arg((month + 2) / 3);
    rows += row(QStringLiteral("Okres"), value(period));
    rows += row(QStringLiteral("Kod urzędu skarbowego"), value(h("KodUrzedu")));
    rows += row(QStringLiteral("Data wytworzenia"), value(h("DataWytworzeniaJPK")));
    rows += row(QStringLiteral("Nazwa systemu"), value(h("NazwaSystemu")));
    rows += section(t.naturalPerson ? QStringLiteral("Podatnik: osoba fizyczna")
                                    : QStringLiteral("Podatnik: osoba niefizyczna"));
    rows += row(QStringLiteral("NIP"), value(h("NIP")));
    if (t.naturalPerson) {
        rows += row(QStringLiteral("Imię"), value(h("ImiePierwsze")));
        rows += row(QStringLiteral("Nazwisko"), value(h("Nazwisko")));
        rows += row(QStringLiteral("Data urodzenia"), value(h("DataUrodzenia")));
    } else {
        rows += row(QStringLiteral("Pełna nazwa"), value(h("PelnaNazwa")));
    }
    rows += row(QStringLiteral("E-mail"), value(h("Email")));
    rows += row(QStringLiteral("Telefon"), value(h("Telefon")));
    rows +=
        row(QStringLiteral("Deklaracja"), value(t.hasDeclaration ? form.declaration.kodSystemowy
                                                                 : QStringLiteral("brak (tylko ewidencja)")));
    return table(rows);
}

QString sumsPart(const TFormDescription &form, const TRegisterTotals &t) {
    QString rows;
    // Sales and purchases share one layout; the flag picks the form's control description and the
    // matching totals in each step.
    for (const bool sale : {true, false}) {
        const TFormDescription::Control &c = sale ? form.sale : form.purchase;
        rows += section(sale ? QStringLiteral("Ewidencja sprzedaży") : QStringLiteral("Ewidencja zakupu"));
        QString count = QString::number(sale ? t.saleRows : t.purchaseRows);
        // Skipped rows are part of the row count but not of the sums, so the count says how many
        // there are. Of a mark written as name=value, only the value is shown.
        if (sale && t.skippedRows > 0)
            count += QStringLiteral(" (w tym %1 oznaczonych %2, pominiętych w sumach)")
                         .arg(t.skippedRows)
                         .arg(form.skipMark.section(QLatin1Char('='), 1));
        rows += row(QStringLiteral("Liczba wierszy"), value(count));
        rows +=
            row(c.total + QStringLiteral(" z wierszy"), money(TFormAdvice::controlTotal(form, t, sale), 2));
        const QString stated = sale ? t.saleTotalStated : t.purchaseTotalStated;
        // The total stated in the file appears only when its control element was present, under
        // the computed one so the two can be compared. Text that doesn't parse as an amount is
        // shown as written rather than dropped.
        if (sale ? t.hasSaleControl : t.hasPurchaseControl)
            rows += row(c.total + QStringLiteral(" w pliku (") + c.element + QLatin1Char(')'),
                        TMoney::parse(stated.toStdString()) ? money(*TMoney::parse(stated.toStdString()), 2)
                                                            : value(stated));
        const TFormDescription::Part *part = form.part(c.row);
        // The map is ordered by number, so K_9 comes before K_10, which sorting by name would
        // reverse. Only fields that have an entry get a row.
        const std::map<int, TMoney> &sums = sale ? t.sale : t.purchase;
        for (const auto &[n, sum] : sums) {
            QString caption;
            // Without a matching field description the caption stays empty and the sum is still
            // listed under its number.
            if (part)
                for (const TFormDescription::Field &f : part->fields)
                    if (f.name == QStringLiteral("K_%1").arg(n))
                        caption = f.caption;
            rows += row(QStringLiteral("K_%1 %2").arg(n).arg(caption), money(sum, 2));
        }
    }
    if (!form.attentionMarks.isEmpty()) {
        rows += section(
            QStringLiteral("Wiersze do uwagi (może być potrzebna korekta, gdy numer KSeF będzie znany)"));
        for (const QString &mark : form.attentionMarks)
            rows += row(QStringLiteral("Oznaczone %1").arg(mark),
                        value(QStringLiteral("sprzedaż %1, zakup %2")
                                  .arg(t.saleAttention.value(mark))
                                  .arg(t.purchaseAttention.value(mark))));
    }
    QString page = table(rows);
    const QStringList advice = TFormAdvice::lines(form, t);
    // Advice goes below the table as paragraphs, in the style used for negative amounts; without
    // advice not even the spacer is added.
    if (!advice.isEmpty()) {
        page += QStringLiteral("<p>&nbsp;</p>");
        for (const QString &line : advice)
            page += QStringLiteral("<p class=\"kwota-ujemna\">%1</p>").arg(esc(line));
    }
    return page;
}

// Sets the declaration as filed beside one rebuilt from the same file's rows, so that differences
// stand out.
QString declarationPart(const TFormDescription &form, const TRegisterTotals &t) {
    if (!t.hasDeclaration)
        return QStringLiteral("<p class=\"brak\">Plik nie zawiera deklaracji %1 (tylko ewidencja).</p>")
            .arg(esc(form.declaration.kodSystemowy));
    // The file is the only input of its own rebuild, so index 0 below means this declaration. The
    // input has to be chosen and the rebuild run before the entries are read.
    TDeclarationRebuild::Input self;
    self.name = QStringLiteral("plik");
    self.hasDeclaration = true;
    self.values = t.declaration;
    TDeclarationRebuild own(form, t, {self});
    own.setFromInput(0);
    own.rebuild();
    QString rows = QStringLiteral("<tr><th>Poz.</th><th>Opis</th><th>W pliku</th><th>Z ewidencji</th></tr>");
    for (const TDeclarationRebuild::Entry &e : own.entries()) {
        const QString stated = t.declaration.value(e.position.name);
        // Positions with the User rule are the taxpayer's own entries and can't be worked out from
        // the rows; they are never marked as different.
        const bool fromRows = e.position.rule != TFormDescription::Rule::User;
        // A position is left out when the file doesn't state it and the rebuild doesn't write it.
        // One that only the rebuild writes stays, with "brak" in the file's column.
        if (stated.isEmpty() && !(fromRows && e.written))
            continue;
        QString statedHtml = value(stated);
        // Amounts are shown without decimals here, unlike the register sums with two. An amount
        // that can't be parsed keeps its original text.
        if (TDeclarationRebuild::isAmount(e.position.type))
            if (const auto m = TMoney::parse(stated.toStdString()))
                statedHtml = money(*m, 0);
        QString ours = QStringLiteral("<span class=\"drobne\">pole podatnika</span>");
        if (fromRows)
            ours = e.written ? money(e.amount, 0) : value(QString());
        const bool differs = fromRows && !e.differs.isEmpty();
        // All five texts go in with one arg call, so a percent sign in a caption can't be taken
        // for a marker. An empty first argument leaves a plain row tag.
        rows += QStringLiteral("<tr%1><td class=\"nr-pozycji\">%2</td><td class=\"opis-pozycji\">%3</td>"
                               "<td class=\"pozycja\" align=\"right\">%4</td><td class=\"pozycja\" "
                               "align=\"right\">%5</td></tr>")
                    .arg(differs ? QStringLiteral(" class=\"razem\"") : QString(), esc(e.position.name),
                         esc(e.position.caption), statedHtml, ours);
    }
    return table(rows) +
           QStringLiteral("<p class=\"uwaga\">Kolumna \"Z ewidencji\": pozycje sumowane z wierszy "
                          "tego pliku i wyliczone wzorem; wyróżnione różnią się od deklaracji.</p>");
}
} // namespace

// Reads no more than the root element. Null covers an unreadable file, an unknown namespace and a
// form without a declaration alike; html tells these cases apart in its error text.
const TFormDescription *TFormPreview::formOf(const QString &file) {
    QString ns, local;
    TXmlParseError pe;
    if (!TXmlStream::rootElement(file, &ns, &local, &pe))
        return nullptr;
    const TFormDescription *form = TFormRegistry::byNamespace(ns);
    return form && form->hasDeclaration ? form : nullptr;
}

QString TFormPreview::page(const TFormDescription &form, const TRegisterTotals &file, const QString &name,
                           Part part, const QString &css) {
    QString body;
    QString title;
    switch (part) {
    case Part::Header:
        title = QStringLiteral("Nagłówek");
        body = headerPart(form, file);
        break;
    case Part::Sums:
        title = QStringLiteral("Sumy ewidencji");
        body = sumsPart(form, file);
        break;
    case Part::Declaration:
        title = QStringLiteral("Deklaracja %1").arg(form.declaration.kodSystemowy);
        body = declarationPart(form, file);
        break;
    }
    // The title fills both the head and the first heading. css is inserted unescaped into the
    // head, so it must be complete markup, including its own style element; the body is finished
    // HTML too.
    return QStringLiteral("<html><head><meta charset=\"utf-8\"/><title>%1</title>%2</head><body>"
                          "<p class=\"tytul-dokumentu\">%1</p><p class=\"podtytul-dokumentu\">%3 — %4</p>"
                          "<p>&nbsp;</p>%5</body></html>")
        .arg(esc(title), css, esc(form.caption), esc(name), body);
}

// A failure returns a null string and sets error if the caller gave one; progress may be empty as
// well.
QString TFormPreview::html(const QString &file, Part part, const QString &css, QString *error,
                           const Progress &progress) {
    QString ns, local;
    TXmlParseError pe;
    if (!TXmlStream::rootElement(file, &ns, &local, &pe)) {
        if (error)
            *error = pe.positionMessage();
        return QString();
    }
    const TFormDescription *form = TFormRegistry::byNamespace(ns);
    if (!form || !form->hasDeclaration) {
        if (error)
            *error = QStringLiteral("To nie jest plik JPK_V7");
        return QString();
    }
    TRegisterScan scan(*form);
    // The header page needs no register rows, so it asks for the Header mode; sums and declaration
    // depend on the rows and use Full.
    const TXmlStream::Mode mode = part == Part::Header ? TXmlStream::Mode::Header : TXmlStream::Mode::Full;
    const qint64 total = QFileInfo(file).size();
    // An error in mid-file gives up the whole page, since sums over only part of the rows would
    // mislead.
    if (!TXmlStream::walk(
            file, mode, [&](const TXmlDumpItem &item) { return scan.item(item); }, &pe,
            [&](qint64 bytes) {
                if (progress)
                    progress(bytes, total);
            })) {
        if (error)
            *error = pe.positionMessage();
        return QString();
    }
    // The scan is closed before its totals are read.
    scan.finish();
    return page(*form, scan.totals(), QFileInfo(file).fileName(), part, css);
}
