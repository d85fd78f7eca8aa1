#pragma once

#include <QString>
#include <QStringList>

// Free space checks before the database engine starts: it maps its lock
// files into memory, and writing to such a mapping on a full disk kills the
// process (SIGBUS) without a word.
namespace TDiskSpace {
// What the engine needs at the least in its lock folder and beside the
// database.
constexpr qint64 kMinFree = 16 * 1024 * 1024;

// A Polish message naming the first folder with less than minFree bytes
// available, or an empty text.
QString shortage(const QStringList &folders, qint64 minFree = kMinFree);
// "1,5 MB"-style text of a size.
QString sizeText(qint64 bytes);
} // namespace TDiskSpace
