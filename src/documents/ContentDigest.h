#pragma once

#include <QString>
#include <QStringList>

// What recognises one document stored twice by accident (merged again after
// a crash that came between the store and the removal of its group): the
// taxpayer, form and period of the header, and every byte after the
// subject (the rows and their control totals). The creation time and the
// subject's name and town, which a second merge may write otherwise, do not
// count. SHA-256 in hex.
namespace TContentDigest {
// header: the header dump of the file (name=value lines). Empty when the
// file cannot be read.
QString of(const QString &file, const QStringList &header);
} // namespace TContentDigest
