/*
 * Loads a table of people from a text file and checks the details given for one person against it.
 * load() keys the rows by trimmed id; mismatch() looks the id up, then compares names, birth date
 * and amount, and returns the first difference as text. A file that cannot be opened gives an
 * empty table, not an error.
 */
#include "KnownTaxpayers.h"

#include <QFile>
#include <QStringList>

namespace {
// An amount as grosze, so 12.5 and 12.50 agree; -1 when it is no amount.
qint64 grosze(const QString &text) {
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    bool ok = parts.size() <= 2 && !parts[0].isEmpty();
    const qint64 zl = parts[0].toLongLong(&ok);
    if (!ok)
        return -1;
    // A missing or short fraction is padded to two digits: "12" gives 1200 and "12.5" gives 1250,
    // while the three digits of "12.505" are refused.
    QString fraction = parts.value(1).leftJustified(2, QLatin1Char('0'));
    if (fraction.size() > 2)
        return -1;
    const qint64 gr = fraction.toLongLong(&ok);
    return ok ? zl * 100 + gr : -1;
}

bool same(const QString &a, const QString &b) {
    return a.simplified().compare(b.simplified(), Qt::CaseInsensitive) == 0;
}
} // namespace

KnownTaxpayers KnownTaxpayers::load(const QString &file) {
    KnownTaxpayers t;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return t;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList f5 = line.split(QLatin1Char(';'));
        if (f5.size() != 5)
            continue;
        // A later line with the same id replaces the earlier one.
        t.byId_.insert(f5[0].trimmed(), {f5[0].trimmed(), f5[1], f5[2], f5[3].trimmed(), f5[4].trimmed()});
    }
    return t;
}

QString KnownTaxpayers::mismatch(const Entry &given) const {
    const auto it = byId_.constFind(given.id.trimmed());
    if (it == byId_.constEnd())
        return QStringLiteral("nieznany podatnik %1").arg(given.id.trimmed());
    if (!same(it->firstName, given.firstName) || !same(it->surname, given.surname))
        return QStringLiteral("imię lub nazwisko nie zgadza się z danymi podatnika");
    if (it->birthDate != given.birthDate.trimmed())
        return QStringLiteral("data urodzenia nie zgadza się z danymi podatnika");
    // Two unreadable amounts are both -1 and would agree, so a negative given amount is refused as
    // well.
    if (grosze(it->amount) != grosze(given.amount) || grosze(given.amount) < 0)
        return QStringLiteral("kwota przychodu nie zgadza się z zeznaniem");
    return QString();
}
