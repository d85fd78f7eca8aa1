/*
 * Finds the style element by plain text search, whatever attributes its opening tag has, and
 * flattens it to a single line; if either tag is missing the result is empty.
 */
#include "store/StyleBlock.h"

QString ExtractStyleBlock(const QString &text) {
    const int start = text.indexOf(QStringLiteral("<style"));
    if (start < 0)
        return QString();
    const QString closing = QStringLiteral("</style>");
    const int end = text.indexOf(closing, start);
    if (end < 0)
        return QString();
    QString block = text.mid(start, end + closing.size() - start);
    block.remove(QLatin1Char('\t'));
    block.remove(QStringLiteral("\r\n"));
    // Files kept with Unix line ends carry bare line feeds.
    block.remove(QLatin1Char('\n'));
    block.remove(QLatin1Char('\r'));
    return block;
}
