#pragma once

#include <QString>
#include <QStringList>

// What recognises one document stored twice by accident (merged again after
// a crash that came between the store and the removal of its group, or the
// same document saved again by another program): the taxpayer, form and
// period of the header and every row, as parsed, in a canonical form, so
// that the encoding, a byte order mark, line ends, namespace prefixes,
// indentation and the writing of an amount ("1000" or "1000.00") do not
// count. The creation time and the subject's name and town, which a second
// merge may write otherwise, do not count either; nor do the control
// totals, which the rows decide (a merge's working file has none). SHA-256
// in hex.
namespace TContentDigest {
// header: the header dump of the file (name=value lines). Empty when the
// file cannot be read or parsed.
QString of(const QString &file, const QStringList &header);
// The digest earlier versions stored: the same header fields and every byte
// after the subject. Documents stored before keep it, so a file is looked
// up by both.
QString ofBytes(const QString &file, const QStringList &header);
} // namespace TContentDigest
