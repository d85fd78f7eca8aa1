#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Where a long piece of work over the files of a group stands: the checks
// and the joiner report bytes done over all files; this tells which file
// those bytes fall in, for the progress line.
class TGroupBytes {
public:
    explicit TGroupBytes(const QStringList &files);

    qint64 total() const { return total_; }
    // Index of the file that holds byte `done` of the whole (the last one
    // past the end); -1 for an empty group.
    int fileAt(qint64 done) const;
    QString fileName(int index) const; // without folder
    int count() const { return int(files_.size()); }

private:
    QStringList files_;
    QList<qint64> ends_; // cumulative sizes
    qint64 total_ = 0;
};
