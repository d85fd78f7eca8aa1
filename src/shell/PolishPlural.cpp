/*
 * Picks the Polish word form for a number from its last digits and builds counts and file sizes
 * with it.
 */
#include "shell/PolishPlural.h"

#include <QLocale>

QString TPolishPlural::form(qint64 n, const QString &one, const QString &few, const QString &many) {
    const qint64 a = n < 0 ? -n : n;
    if (a == 1)
        return one;
    const qint64 last = a % 10, lastTwo = a % 100;
    // 22 ends in 2 and takes few; 112 also ends in 2, but its last two digits are 12, so it takes
    // many.
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        return few;
    return many;
}

QString TPolishPlural::count(qint64 n, const QString &one, const QString &few, const QString &many) {
    return QString::number(n) + QLatin1Char(' ') + form(n, one, few, many);
}

QString TPolishPlural::size(qint64 bytes) {
    if (bytes < 1024 && bytes > -1024)
        return count(bytes, QStringLiteral("bajt"), QStringLiteral("bajty"), QStringLiteral("bajtów"));
    QLocale polish(QLocale::Polish, QLocale::Poland);
    polish.setNumberOptions(QLocale::OmitGroupSeparator);
    // The traditional format divides by 1024 yet writes kB, so 1536 becomes "1,5 kB".
    return polish.formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}
