#pragma once

#include "forms/FormDescription.h"
#include "jpkxml/XmlStream.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

class TXmlJoinOutput;

// The rows of a group's files written as the joiner writes them, gathered
// while the files are checked (TXmlValidator::setJoinAhead), so a merge
// reads every file once. Each file's sale and purchase rows go to spill
// files of their own in spillFolder, with the row numbers left open; the
// joiner (TXmlJoiner::setJoinedRows) then writes the header and copies the
// spills in the group's order, numbering the rows. The spills are removed
// with this object.
class TXmlJoinedRows {
public:
    // What the check of one file feeds (on the thread that checks it).
    class File {
    public:
        virtual ~File() = default;
        // A line of the file's walk; false when no more are needed.
        virtual bool item(const TXmlDumpItem &item) = 0;
        // The pass is over; complete when the file was read to its end and
        // passed its check. Only complete files are joined from here.
        virtual void finish(bool complete) = 0;
    };

    explicit TXmlJoinedRows(const QString &spillFolder);
    ~TXmlJoinedRows();
    TXmlJoinedRows(const TXmlJoinedRows &) = delete;
    TXmlJoinedRows &operator=(const TXmlJoinedRows &) = delete;

    // Starts the rows of path, a file of form, again (thread-safe); null
    // when no spill file can be made or the form is not known (the joiner
    // then reads that file itself).
    std::shared_ptr<File> startFile(const QString &path, const TFormDescription *form);

    // True when every file of files was gathered completely, as a file of
    // form, and without a value the joiner refuses.
    bool covers(const QStringList &files, const TFormDescription *form) const;
    // The same for files whose WariantFormularza is wariant.
    bool covers(const QStringList &files, int wariant) const;
    // The first refusal met in the files, in their order (empty: none).
    QString failure(const QStringList &files) const;
    // Bytes the spills of files hold (for progress).
    qint64 spillBytes(const QStringList &files) const;
    // Copies the sale (or purchase) rows of files to out in their order,
    // numbering them from 1; progress gets the bytes copied so far.
    bool copyRows(const QStringList &files, bool sale, TXmlJoinOutput &out,
                  const std::function<void(qint64)> &progress) const;
    // The sale rows and then the purchase rows of files to out; afterSection
    // (may be null) writes what follows each section. progress hears the
    // share copied as a part of total. Empty, or why not.
    QString copyAll(const QStringList &files, TXmlJoinOutput &out, qint64 total,
                    const std::function<void(qint64 done, qint64 total)> &progress,
                    const std::function<void(bool sale)> &afterSection) const;

private:
    class Gathered;
    Gathered *find(const QString &path) const;

    QString folder_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Gathered>> files_;
};
