/*
 * Decides which form is due for a month by reading the period text of each description, so a
 * changed text there changes the answers here. Periods are compared as single numbers, with 0
 * standing for an open end. The warning for a file's header first turns its texts into year and
 * month, then goes through the numeric warning, which names the fitting forms.
 */
#include "forms/FormPeriod.h"

#include "forms/FormRegistry.h"

#include <QRegularExpression>

namespace {
// "07.2016" -> 201607.
int parse(const QString &text) {
    // Takes the first month and year found anywhere in the text, so "od 02.2026" gives 202602.
    // Text without one gives 0, which fits() reads as open.
    static const QRegularExpression re(QStringLiteral("(\\d{2})\\.(\\d{4})"));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? TFormPeriod::period(m.captured(2).toInt(), m.captured(1).toInt()) : 0;
}

QString periodText(int year, int month) {
    return QStringLiteral("%1/%2").arg(month, 2, 10, QLatin1Char('0')).arg(year);
}

QString spanText(const TFormDescription &form) {
    return form.periods;
}
} // namespace

int TFormPeriod::firstOf(const TFormDescription &form) {
    return parse(form.periods);
}

int TFormPeriod::lastOf(const TFormDescription &form) {
    // Only the en dash separates two periods: "10.2020–12.2021" gives 202112. A text without it
    // has no last period.
    const qsizetype dash = form.periods.indexOf(QChar(0x2013));
    return dash < 0 ? 0 : parse(form.periods.mid(dash + 1));
}

bool TFormPeriod::fits(const TFormDescription &form, int year, int month) {
    const int p = period(year, month);
    const int first = firstOf(form), last = lastOf(form);
    // Both end months belong to the form. The numbers keep calendar order across a year's end:
    // 202112 is below 202201.
    return (first == 0 || p >= first) && (last == 0 || p <= last);
}

const TFormDescription *TFormPeriod::fitting(const QString &family, int year, int month) {
    for (const TFormDescription &f : TFormRegistry::forms())
        if (f.family == family && fits(f, year, month))
            return &f;
    return nullptr;
}

QString TFormPeriod::fittingText(int year, int month) {
    QStringList names;
    for (const TFormDescription &f : TFormRegistry::forms())
        if (fits(f, year, month) && !names.contains(f.kodSystemowy))
            names << f.kodSystemowy;
    return names.join(QStringLiteral(" lub "));
}

QString TFormPeriod::warning(const TFormDescription &form, int year, int month) {
    if (year <= 0 || month < 1 || month > 12 || fits(form, year, month))
        return QString();
    const QString right = fittingText(year, month);
    return QStringLiteral(
               "Uwaga: za okres %1 składa się %2; plik jest w formularzu %3, który obowiązuje za okresy %4.")
        .arg(periodText(year, month), right.isEmpty() ? QStringLiteral("inny formularz") : right,
             form.kodSystemowy, spanText(form));
}

QString TFormPeriod::warning(const TFormDescription &form, const QString &rok, const QString &miesiac,
                             const QString &dataOd) {
    int year = rok.trimmed().toInt(), month = miesiac.trimmed().toInt();
    // Without a usable Rok the period is cut from DataOd: "2018-03-01" gives 2018 and 3, and seven
    // characters are the least that hold both. If neither yields a year, it stays 0 and no warning
    // follows.
    if (year == 0 && dataOd.trimmed().size() >= 7) {
        year = dataOd.trimmed().left(4).toInt();
        month = dataOd.trimmed().mid(5, 2).toInt();
    }
    return warning(form, year, month);
}

QStringList TFormPeriod::overview() {
    QStringList lines;
    for (const TFormDescription &f : TFormRegistry::forms())
        lines << QStringLiteral("%1: %2").arg(f.kodSystemowy, f.periods);
    return lines;
}
