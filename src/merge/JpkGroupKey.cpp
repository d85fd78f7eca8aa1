/*
 * Turns the header of one JPK file into a text key, equal for files that belong in one group, and
 * a readable name for that group. A path is first checked on disk and dumped to name=value lines;
 * the dump then passes the form lookup, the NIP and the period in turn. The first step that fails
 * ends the work with a reason and no key. So a result holds either a key and a name, or a reason
 * alone.
 */
#include "merge/JpkGroupKey.h"

#include "forms/FormRegistry.h"
#include "jpkxml/XmlDumper.h"
#include "jpkxml/XmlValidatorHeaders.h"

#include <QDate>
#include <QFileInfo>

namespace {
// The company part of a group's name stays readable in the tree.
constexpr int kNameLength = 60;

// Trimmed, so a value of blanks alone counts as missing in the isEmpty tests below.
QString field(const QStringList &dump, const char *name) {
    return TXmlDumper::lookup(dump, QLatin1String(name)).trimmed();
}

TJpkGroupKey apart(const QString &reason) {
    TJpkGroupKey k;
    k.reason = reason;
    return k;
}

// "yyyy-MM" of a header date; empty when it is no date.
QString month(const QString &date) {
    // A day the calendar lacks, such as 2026-02-30, gives an invalid date and so an empty month.
    const QDate d = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM")) : QString();
}

QString companyOf(const QStringList &dump) {
    QString name = field(dump, "PelnaNazwa");
    if (name.isEmpty()) // a natural person (JPK_V7)
        name = QString(field(dump, "ImiePierwsze") + QLatin1Char(' ') + field(dump, "Nazwisko")).trimmed();
    name = name.simplified();
    if (name.isEmpty())
        return QStringLiteral("NIP ") + field(dump, "NIP");
    // The limit counts the ellipsis: a name of 75 characters keeps at most 59 and gains one. The
    // cut part is trimmed so that no blank stands before the ellipsis.
    if (name.size() > kNameLength)
        name = name.left(kNameLength - 1).trimmed() + QStringLiteral("…");
    return name;
}

// ", korekta" where the purpose of the filing says so: JPK_V7 and the first
// JPK_VAT variants count 1 for a filing and 2 for a correction, JPK_VAT(3)
// 0 for a filing and the correction's number after.
QString correctionOf(const TFormDescription &form, const QString &cel) {
    // Text that is no number reads as 0 and so names no correction. A 3 gives "korekta nr 3" in
    // JPK_VAT(3) but nothing in the other forms.
    const int n = cel.toInt();
    if (form.isV7() || form.wariant != QLatin1String("3"))
        return n == 2 ? QStringLiteral(", korekta") : QString();
    return n > 0 ? QStringLiteral(", korekta nr %1").arg(n) : QString();
}
} // namespace

TJpkGroupKey TJpkGroupKey::of(const QString &path) {
    const QFileInfo fi(path);
    if (!fi.exists())
        return apart(QStringLiteral("plik nie istnieje"));
    if (!fi.isFile() || !fi.isReadable())
        return apart(QStringLiteral("nie można odczytać pliku"));
    TXmlDumper dumper;
    const QStringList dump = dumper.GetListNodesJPKHeader(path);
    if (dump.isEmpty())
        return apart(QStringLiteral("to nie jest poprawny plik XML"));
    return ofHeader(dump);
}

TJpkGroupKey TJpkGroupKey::ofHeader(const QStringList &dump) {
    if (field(dump, "KodFormularza").isEmpty())
        return apart(QStringLiteral("to nie jest plik JPK (brak nagłówka z kodem formularza)"));
    const QString code = field(dump, "kodSystemowy");
    const QString wariant = field(dump, "WariantFormularza");
    const TFormDescription *form = TFormRegistry::byHeader(code, wariant);
    if (!form)
        return apart(
            QStringLiteral("nieznany formularz: %1")
                .arg(code.isEmpty() ? field(dump, "KodFormularza") + QLatin1Char(' ') + wariant : code));
    const QString nip = field(dump, "NIP");
    if (nip.isEmpty())
        return apart(QStringLiteral("brak numeru NIP w nagłówku"));

    QString period;
    if (form->isV7()) {
        // A missing month reads as 0, which makes no valid date and leaves the period empty for
        // the test below.
        const int year = field(dump, "Rok").toInt(), m = field(dump, "Miesiac").toInt();
        if (QDate(year, m, 1).isValid())
            period = QDate(year, m, 1).toString(QStringLiteral("yyyy-MM"));
    } else {
        // Both dates must be readable. 2026-03-01 to 2026-03-31 gives "2026-03", while an end in
        // May gives "2026-03 – 2026-05".
        const QString from = month(field(dump, "DataOd")), to = month(field(dump, "DataDo"));
        if (!from.isEmpty() && !to.isEmpty())
            period = from == to ? from : from + QStringLiteral(" – ") + to;
    }
    if (period.isEmpty())
        return apart(QStringLiteral("nieprawidłowy okres w nagłówku"));

    // The fields a group must have equal; the period stands for its dates.
    QStringList parts{form->key, period};
    // Rok and Miesiac are left out because the period holds them in one spelling: months "3" and
    // "03" both give "2026-03", but as raw text they would split a group.
    for (const QString &f : form->header.basic)
        if (f != QLatin1String("Rok") && f != QLatin1String("Miesiac"))
            parts << f + QLatin1Char('=') + TxmlValidatorHeaders::fieldValue(dump, f).trimmed();
    TJpkGroupKey k;
    k.key = parts.join(QLatin1Char('\n'));
    k.name = companyOf(dump) + QStringLiteral(" — ") + period + QStringLiteral(", ") + form->family +
             correctionOf(*form, TxmlValidatorHeaders::fieldValue(dump, QStringLiteral("CelZlozenia")));
    return k;
}
