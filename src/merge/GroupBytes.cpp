/*
 * Adds up the file sizes into running ends and finds the file of a byte by binary search.
 */
#include "merge/GroupBytes.h"

#include <QFileInfo>

#include <algorithm>

TGroupBytes::TGroupBytes(const QStringList &files) : files_(files) {
    for (const QString &f : files) {
        total_ += qMax<qint64>(0, QFileInfo(f).size());
        ends_ << total_;
    }
}

int TGroupBytes::fileAt(qint64 done) const {
    if (ends_.isEmpty())
        return -1;
    // Sizes 10, 0 and 5 give ends 10, 10 and 15, so byte 10 is in the third file.
    const auto it = std::upper_bound(ends_.begin(), ends_.end(), done);
    return it == ends_.end() ? int(ends_.size()) - 1 : int(it - ends_.begin());
}

QString TGroupBytes::fileName(int index) const {
    return index >= 0 && index < files_.size() ? QFileInfo(files_[index]).fileName() : QString();
}
