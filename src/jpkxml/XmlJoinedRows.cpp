/*
 * Keeps what each checked file contributes to a merge and later pours it into the output. A
 * Gathered is fed through item() and closed by finish(), and counts only once both its spills are
 * flushed after a complete pass. The joiner then finds entries by path: covers() decides whether
 * they can stand in for the source files, and copyAll() sends the sale spills and then the
 * purchase spills through copyRows(). The mutex guards the list of entries, not their contents, so
 * a file has to be finished before its entry is queried or copied.
 */
#include "jpkxml/XmlJoinedRows.h"

#include "jpkxml/XmlJoinOutput.h"
#include "jpkxml/XmlRowJoin.h"

#include <QDir>

// One file's rows: two spills and the join that fills them, as the file's
// form writes its rows.
class TXmlJoinedRows::Gathered : public TXmlJoinedRows::File {
public:
    // join_ is built from the two spills, so they have to stay declared ahead of it. form_ is a
    // reference: the form description must outlive this object.
    Gathered(const QString &path, const QString &folder, const TFormDescription &form)
        : path_(path), form_(form), sales_(QString(), folder), purchases_(QString(), folder),
          join_(sales_, purchases_, form, true) {
        join_.startFile();
    }

    bool open() { return sales_.open() && purchases_.open(); }
    const QString &path() const { return path_; }
    const TFormDescription &form() const { return form_; }

    bool item(const TXmlDumpItem &item) override {
        if (unusable_)
            return false;
        return join_.item(item);
    }

    // A failed pass is final: item() refuses further lines and usable() stays false, even if
    // finish(true) follows.
    void finish(bool complete) override {
        if (!complete || unusable_) {
            unusable_ = true;
            return;
        }
        // The join is closed before the flushes, so anything it still adds to the buffers reaches
        // the spill files too.
        join_.endFile();
        if (!sales_.flush() || !purchases_.flush()) {
            unusable_ = true;
            return;
        }
        complete_ = true;
    }

    bool usable() const { return complete_ && !unusable_; }
    QString failure() const { return join_.failure(); }
    TXmlJoinOutput &spill(bool sale) { return sale ? sales_ : purchases_; }

private:
    QString path_;
    const TFormDescription &form_;
    TXmlJoinOutput sales_;
    TXmlJoinOutput purchases_;
    TXmlRowJoin join_;
    bool unusable_ = false;
    bool complete_ = false;
};

TXmlJoinedRows::TXmlJoinedRows(const QString &spillFolder)
    : folder_(spillFolder.isEmpty() ? QDir::tempPath() : spillFolder) {}

TXmlJoinedRows::~TXmlJoinedRows() = default;

std::shared_ptr<TXmlJoinedRows::File> TXmlJoinedRows::startFile(const QString &path,
                                                                const TFormDescription *form) {
    if (!form)
        return nullptr;
    // Made and opened outside the lock, so threads starting other files don't wait for the disk.
    auto gathered = std::make_shared<Gathered>(path, folder_, *form);
    if (!gathered->open())
        return nullptr;
    std::lock_guard lock(mutex_);
    // A file checked again replaces its earlier rows. A caller still holding the old entry can go
    // on feeding it, but find() no longer sees it.
    std::erase_if(files_, [&](const std::shared_ptr<Gathered> &g) { return g->path() == path; });
    files_.push_back(gathered);
    return gathered;
}

// The pointer is good only while the entry stays in files_; starting the same path again removes
// it.
TXmlJoinedRows::Gathered *TXmlJoinedRows::find(const QString &path) const {
    std::lock_guard lock(mutex_);
    for (const auto &g : files_)
        if (g->path() == path)
            return g.get();
    return nullptr;
}

// Forms are compared by address, so form must be the very object given to startFile(). An empty
// list counts as not covered.
bool TXmlJoinedRows::covers(const QStringList &files, const TFormDescription *form) const {
    for (const QString &f : files) {
        const Gathered *g = find(f);
        if (!g || !g->usable() || &g->form() != form)
            return false;
    }
    return !files.isEmpty();
}

bool TXmlJoinedRows::covers(const QStringList &files, int wariant) const {
    for (const QString &f : files) {
        const Gathered *g = find(f);
        if (!g || !g->usable() || g->form().wariant != QString::number(wariant))
            return false;
    }
    return !files.isEmpty();
}

// Files without an entry are passed over here; covers() is what reports them.
QString TXmlJoinedRows::failure(const QStringList &files) const {
    for (const QString &f : files)
        if (const Gathered *g = find(f); g && !g->failure().isEmpty())
            return g->failure();
    return QString();
}

// A path listed twice counts twice, just as copyRows() copies it twice.
qint64 TXmlJoinedRows::spillBytes(const QStringList &files) const {
    qint64 n = 0;
    for (const QString &f : files)
        if (Gathered *g = find(f))
            n += g->spill(true).size() + g->spill(false).size();
    return n;
}

bool TXmlJoinedRows::copyRows(const QStringList &files, bool sale, TXmlJoinOutput &out,
                              const std::function<void(qint64)> &progress) const {
    // The number runs on across the files: if the first holds 3 rows, the second starts at 4.
    long long number = 1;
    qint64 base = 0;
    for (qsizetype i = 0; i < files.size(); ++i) {
        Gathered *g = find(files[i]);
        if (!g)
            return false;
        TXmlJoinOutput &spill = g->spill(sale);
        const qint64 size = spill.size();
        // A file named again later keeps its spill for that copy.
        const bool again = files.indexOf(files[i], i + 1) >= 0;
        // For the list A, B, A the first copy of A keeps its bytes because the search from index 1
        // finds A at 2; the last copy finds none and may release them.
        if (!spill.copyNumbered(
                out, number,
                [&](qint64 bytes) {
                    if (progress)
                        progress(base + bytes);
                },
                again))
            return false;
        base += size;
    }
    return true;
}

QString TXmlJoinedRows::copyAll(const QStringList &files, TXmlJoinOutput &out, qint64 total,
                                const std::function<void(qint64, qint64)> &progress,
                                const std::function<void(bool)> &afterSection) const {
    // Refusals are returned before anything is written to out.
    if (const QString refused = failure(files); !refused.isEmpty())
        return refused;
    // At least 1, as it is a divisor below. With 400 spilled bytes, 300 of them sales, and a total
    // of 1000, 50 bytes into the purchases give 350 / 400 * 1000 = 875.
    const qint64 spilled = std::max<qint64>(1, spillBytes(files));
    qint64 copied = 0;
    for (const bool sale : {true, false}) {
        // The purchases go on from the last count reported for the sales.
        const qint64 base = copied;
        if (!copyRows(files, sale, out, [&](qint64 bytes) {
                copied = base + bytes;
                if (progress)
                    progress(qint64(double(copied) / double(spilled) * double(total)), total);
            }))
            return out.failed() ? out.errorString()
                                : QStringLiteral("Nie można odczytać wierszy scalanych plików");
        if (afterSection)
            afterSection(sale);
    }
    return QString();
}
