/*
 * Lays out a declaration as a form for display: sections of lines, where a line holds a heading, a
 * base box, a tax box or both boxes. of() takes the general data and sections A and B from the
 * header fields, then shares the description's positions out among the remaining sections by
 * number and fills them from the position values. Nothing is calculated here: values are copied as
 * text, and a missing one leaves an empty box. boxes() flattens the finished sheet in the same
 * order.
 */
#include "forms/DeclarationSheet.h"

#include "forms/DeclarationRebuild.h"

#include <QSet>

namespace {
using Sheet = TDeclarationSheet;

QString s(const char *text) {
    return QString::fromUtf8(text);
}

// The tax positions the form prints beside their base (P_16 beside P_15),
// and the bases that have no tax box beside them.
const QSet<int> &pairedTaxes() {
    static const QSet<int> n = {16, 18, 20, 24, 26, 28, 30, 32, 38, 41, 43};
    return n;
}
const QSet<int> &baseOnly() {
    static const QSet<int> n = {10, 11, 12, 13, 14, 21, 22, 40, 42};
    return n;
}

// Names without a number, such as P_ORDZU, give 0, so a caller that tells them apart must look at
// the name first.
int numberOf(const TFormDescription::Position &p) {
    return p.name.startsWith(QLatin1String("P_")) ? p.name.mid(2).toInt() : 0;
}

Sheet::Box positionBox(const TFormDescription::Position &p, const QMap<QString, QString> &values) {
    Sheet::Box b;
    b.name = p.name;
    const int n = numberOf(p);
    b.number = n > 0 ? QString::number(n) : QString();
    b.caption = p.caption;
    b.kind = TDeclarationRebuild::isAmount(p.type)    ? Sheet::Kind::Amount
             : p.type == TFormDescription::Type::Flag ? Sheet::Kind::Flag
                                                      : Sheet::Kind::Text;
    b.value = values.value(p.name);
    // Free text keeps its outer blanks; amounts and flags lose them.
    if (b.kind != Sheet::Kind::Text)
        b.value = b.value.trimmed();
    return b;
}

Sheet::Box textBox(const QString &name, const QString &number, const QString &caption, const QString &value) {
    return Sheet::Box{name, number, caption, Sheet::Kind::Text, value.trimmed()};
}

Sheet::Line single(const Sheet::Box &b) {
    Sheet::Line l;
    l.base = b;
    return l;
}

Sheet::Line heading(const QString &text) {
    Sheet::Line l;
    l.heading = text;
    return l;
}

// The positions of a section with two columns, in the form's order: a
// paired tax shares its base's line.
QList<Sheet::Line> twoColumns(const QList<TFormDescription::Position> &positions,
                              const QMap<QString, QString> &values) {
    QList<Sheet::Line> lines;
    QSet<int> numbers;
    // Pairs are formed only from positions the form really has, so the numbers are gathered before
    // any line is made.
    for (const auto &p : positions)
        numbers << numberOf(p);
    for (const auto &p : positions) {
        const int n = numberOf(p);
        // With P_15 and P_16 both present, P_16 is skipped here and joins the line of P_15.
        // Without P_15 it goes on and gets a line of its own in the tax column.
        if (pairedTaxes().contains(n) && numbers.contains(n - 1))
            continue; // on its base's line
        Sheet::Line l;
        if (pairedTaxes().contains(n + 1) && numbers.contains(n + 1)) {
            l.base = positionBox(p, values);
            for (const auto &t : positions)
                if (numberOf(t) == n + 1)
                    l.tax = positionBox(t, values);
        } else if (baseOnly().contains(n)) {
            l.base = positionBox(p, values);
        } else {
            // A number that is neither half of a pair nor a lone base, such as P_39, stands alone
            // in the tax column.
            l.tax = positionBox(p, values);
        }
        lines << l;
    }
    return lines;
}
} // namespace

QString TDeclarationSheet::monthName(int month) {
    static const char *names[] = {"styczeń", "luty",     "marzec",   "kwiecień",    "maj",      "czerwiec",
                                  "lipiec",  "sierpień", "wrzesień", "październik", "listopad", "grudzień"};
    // Numbers outside 1 to 12 give an empty name, including the 0 that toInt returns for empty
    // text.
    return month >= 1 && month <= 12 ? s(names[month - 1]) : QString();
}

TDeclarationSheet TDeclarationSheet::of(const TFormDescription &form, const Header &header,
                                        const QMap<QString, QString> &positions,
                                        const QMap<QString, QPair<qint64, qint64>> &marks, int documentId) {
    const TFormDescription::Declaration &d = form.declaration;
    auto h = [&header](const char *name) { return header.value(QString::fromLatin1(name)).trimmed(); };
    TDeclarationSheet sheet;
    sheet.formCode = d.kodFormularza;
    sheet.formName = d.kodSystemowy;
    sheet.documentForm = form.kodSystemowy;
    sheet.quarterly = d.quarterly;
    sheet.year = h("ROK");
    sheet.month = h("MIESIAC");
    sheet.quarter = h("KWARTAL");
    // Month "3" and year "2024" give "marzec 2024". With no month the name is empty, and trimming
    // leaves the year alone.
    sheet.period = QString(monthName(sheet.month.toInt()) + QLatin1Char(' ') + sheet.year).trimmed();
    sheet.nip = h("NIP");
    const bool person = h("OSOBAFIZYCZNA") == QLatin1String("1");
    // Only the exact flag "1" means a natural person, shown by first name and surname; any other
    // value takes the full name. Section B makes the same choice for its lines.
    sheet.taxpayer =
        person ? QString(h("IMIEPIERWSZE") + QLatin1Char(' ') + h("NAZWISKO")).trimmed() : h("PELNANAZWA");
    sheet.created = h("DATAWYTWORZENIAJPK");
    sheet.documentId = documentId;

    Section a{s("A. MIEJSCE I CEL SKŁADANIA DEKLARACJI"), {}, {}, {}};
    const QString office = h("KODURZEDU");
    // The office's name follows its code only when there is one, so no dash is left hanging.
    a.lines << single(textBox(QStringLiteral("KodUrzedu"), QString(),
                              s("Urząd skarbowy, do którego adresowana jest deklaracja"),
                              h("URZAD").isEmpty() ? office : office + s(" – ") + h("URZAD")));
    const QString cel = h("CELZLOZENIA");
    // A purpose code other than 1 or 2 is shown as it came.
    a.lines << single(textBox(QStringLiteral("CelZlozenia"), QStringLiteral("7"),
                              s("Cel złożenia formularza"),
                              cel == QLatin1String("1")   ? s("1 – złożenie deklaracji")
                              : cel == QLatin1String("2") ? s("2 – korekta deklaracji")
                                                          : cel));
    sheet.sections << a;

    Section b{s("B. DANE IDENTYFIKACYJNE PODATNIKA"), {}, {}, {}};
    b.lines << single(textBox(QStringLiteral("NIP"), QString(), s("Identyfikator podatkowy NIP"), sheet.nip));
    if (person) {
        b.lines << single(textBox(QStringLiteral("Nazwisko"), QString(), s("Nazwisko"), h("NAZWISKO")));
        b.lines << single(
            textBox(QStringLiteral("ImiePierwsze"), QString(), s("Pierwsze imię"), h("IMIEPIERWSZE")));
        b.lines << single(
            textBox(QStringLiteral("DataUrodzenia"), QString(), s("Data urodzenia"), h("DATAURODZENIA")));
    } else {
        b.lines << single(
            textBox(QStringLiteral("PelnaNazwa"), QString(), s("Pełna nazwa"), h("PELNANAZWA")));
    }
    b.lines << single(textBox(QStringLiteral("Email"), QString(), s("Adres e-mail"), h("EMAIL")));
    // The telephone line appears only when there is a number, unlike the e-mail line, which is
    // shown even when empty.
    if (!h("TELEFON").isEmpty())
        b.lines << single(textBox(QStringLiteral("Telefon"), QString(), s("Numer telefonu"), h("TELEFON")));
    sheet.sections << b;

    // The positions of each section, as the form groups them.
    QList<TFormDescription::Position> c, dd, e, f, g, ordzu;
    // The order of the tests matters. Pouczenia and P_ORDZU have no number and would fall into
    // section C as 0, so their names are tested first. The three-digit numbers are named in their
    // own tests because they lie outside the ranges: P_360 goes to C and P_540 to E, while P_63
    // ends in F.
    for (const TFormDescription::Position &p : d.positions) {
        const int n = numberOf(p);
        if (p.name == QLatin1String("Pouczenia"))
            g << p;
        else if (p.name == QLatin1String("P_ORDZU"))
            ordzu << p;
        else if (n <= 38 || n == 360)
            c << p;
        else if (n <= 48)
            dd << p;
        else if (n <= 62 || n == 540 || n == 560)
            e << p;
        else
            f << p;
    }
    sheet.sections << Section{s("C. ROZLICZENIE PODATKU NALEŻNEGO"), s("Podstawa opodatkowania w zł"),
                              s("Podatek należny w zł"), twoColumns(c, positions)};

    Section naliczony{
        s("D. ROZLICZENIE PODATKU NALICZONEGO"), s("Wartość netto w zł"), s("Podatek naliczony w zł"), {}};
    const QList<Line> dLines = twoColumns(dd, positions);
    for (const Line &l : dLines) {
        // twoColumns fills at least one box of every line, so one of the two can be read. For a
        // pair the number is that of the base.
        const int n = (l.base ? l.base : l.tax)->number.toInt();
        // Each heading hangs on one position: if the form lacks P_40, no line brings the D.2
        // heading.
        if (n == 39)
            naliczony.lines << heading(s("D.1. PRZENIESIENIA"));
        else if (n == 40)
            naliczony.lines << heading(s("D.2. NABYCIE TOWARÓW I USŁUG"));
        else if (n == 44)
            naliczony.lines << heading(s("D.3. PODATEK NALICZONY – DO ODLICZENIA"));
        naliczony.lines << l;
    }
    sheet.sections << naliczony;

    // One box to a line, in the base place, with no column titles. An empty list still gives a
    // section with its title.
    const auto oneColumn = [&positions](const QString &title, const QList<TFormDescription::Position> &list) {
        Section sec{title, {}, {}, {}};
        for (const TFormDescription::Position &p : list)
            sec.lines << single(positionBox(p, positions));
        return sec;
    };
    sheet.sections << oneColumn(s("E. OBLICZENIE WYSOKOŚCI ZOBOWIĄZANIA PODATKOWEGO LUB KWOTY ZWROTU"), e);
    sheet.sections << oneColumn(s("F. INFORMACJE DODATKOWE"), f);
    sheet.sections << oneColumn(s("G. INFORMACJA O ZAPOZNANIU SIĘ Z POUCZENIAMI"), g);
    // The section is added only when a reason was given, so an empty one never shows.
    for (const TFormDescription::Position &p : std::as_const(ordzu)) {
        const Box box = positionBox(p, positions);
        if (box.value.trimmed().isEmpty())
            continue;
        Line l = single(box);
        l.wide = true;
        sheet.sections << Section{s("ORD-ZU. UZASADNIENIE PRZYCZYN KOREKTY"), {}, {}, {l}};
    }

    const TFormDescription::Part *row = form.part(form.sale.row);
    for (const QString &mark : form.attentionMarks) {
        // Every mark of the form is listed, also one without rows: a mark missing from the map
        // counts 0 and 0. Its meaning comes from the caption of the sale row's field of the same
        // name and stays empty when there is none.
        Attention at;
        at.mark = mark;
        if (row)
            for (const TFormDescription::Field &fd : row->fields)
                if (fd.name == mark)
                    at.meaning = fd.caption;
        at.sale = marks.value(mark).first;
        at.purchase = marks.value(mark).second;
        sheet.attention << at;
    }
    return sheet;
}

// The boxes are copies, base before tax on each line; headings add nothing.
QList<TDeclarationSheet::Box> TDeclarationSheet::boxes() const {
    QList<Box> all;
    for (const Section &sec : sections)
        for (const Line &l : sec.lines) {
            if (l.base)
                all << *l.base;
            if (l.tax)
                all << *l.tax;
        }
    return all;
}
