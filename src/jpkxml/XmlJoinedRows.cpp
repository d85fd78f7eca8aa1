/*
 * Gathers each file's sale and purchase rows into two spills while the file is walked, then copies
 * them to the joined file. startFile hands out a Gathered, whose item calls feed a TXmlRowJoin
 * once the form variant is known and whose finish marks the spills complete. The joiner asks
 * covers, then failure and spillBytes, then calls copyRows for sales and again for purchases. The
 * mutex guards the list files_, not its entries, so finish must have returned before a file's rows
 * are asked for.
 */
#include "jpkxml/XmlJoinedRows.h"

#include "jpkxml/JpkVariant.h"
#include "jpkxml/XmlJoinOutput.h"
#include "jpkxml/XmlRowJoin.h"

#include <QDir>

// One file's rows: two spills and the join that fills them. The form
// variant comes from the file's header, which precedes the rows.
class TXmlJoinedRows::Gathered : public TXmlJoinedRows::File {
public:
    Gathered(const QString &path, const QString &folder)
        : path_(path), sales_(QString(), folder), purchases_(QString(), folder) {}

    bool open() { return sales_.open() && purchases_.open(); }
    const QString &path() const { return path_; }

    bool item(const TXmlDumpItem &item) override {
        if (unusable_)
            return false;
        if (!join_) {
            // Until the variant is found, items are just looked through. The item that carries it
            // is not passed on; those after it go to join_.
            if (item.name == "WariantFormularza" && !(item.attribute && item.depth == 0)) {
                const QString text =
                    QString::fromUtf8(item.value.data(), qsizetype(item.value.size())).trimmed();
                bool number = false;
                wariant_ = text.toInt(&number);
                if (!number || TJpkVariant::find(wariant_).isNull()) {
                    unusable_ = true;
                    return false;
                }
                join_ = std::make_unique<TXmlRowJoin>(sales_, purchases_, wariant_, true);
                join_->startFile();
            } else if (!item.attribute && (item.name == "SprzedazWiersz" || item.name == "ZakupWiersz")) {
                unusable_ = true; // rows before the header: left to the joiner's own reading
                return false;
            }
            return true;
        }
        return join_->item(item);
    }

    void finish(bool complete) override {
        if (!complete || !join_ || unusable_) {
            unusable_ = true;
            return;
        }
        // The result of endFile is not tested here, so a complete file can still carry a refusal.
        // failure() hands it out, and the joiner asks for it before copying.
        join_->endFile();
        if (!sales_.flush() || !purchases_.flush()) {
            unusable_ = true;
            return;
        }
        complete_ = true;
    }

    bool usable(int wariant) const { return complete_ && !unusable_ && wariant_ == wariant; }
    QString failure() const { return join_ ? join_->failure() : QString(); }
    TXmlJoinOutput &spill(bool sale) { return sale ? sales_ : purchases_; }

private:
    QString path_;
    TXmlJoinOutput sales_;
    TXmlJoinOutput purchases_;
    std::unique_ptr<TXmlRowJoin> join_;
    int wariant_ = 0;
    bool unusable_ = false;
    bool complete_ = false;
};

TXmlJoinedRows::TXmlJoinedRows(const QString &spillFolder)
    : folder_(spillFolder.isEmpty() ? QDir::tempPath() : spillFolder) {}

TXmlJoinedRows::~TXmlJoinedRows() = default;

std::shared_ptr<TXmlJoinedRows::File> TXmlJoinedRows::startFile(const QString &path) {
    auto gathered = std::make_shared<Gathered>(path, folder_);
    if (!gathered->open())
        return nullptr;
    std::lock_guard lock(mutex_);
    // A path started again gets a fresh entry. The older one leaves the list but lives on while a
    // caller still holds its pointer.
    std::erase_if(files_, [&](const std::shared_ptr<Gathered> &g) { return g->path() == path; });
    files_.push_back(gathered);
    return gathered;
}

TXmlJoinedRows::Gathered *TXmlJoinedRows::find(const QString &path) const {
    std::lock_guard lock(mutex_);
    for (const auto &g : files_)
        if (g->path() == path)
            return g.get();
    return nullptr;
}

bool TXmlJoinedRows::covers(const QStringList &files, int wariant) const {
    for (const QString &f : files) {
        const Gathered *g = find(f);
        if (!g || !g->usable(wariant))
            return false;
    }
    // An empty list counts as not covered.
    return !files.isEmpty();
}

QString TXmlJoinedRows::failure(const QStringList &files) const {
    for (const QString &f : files)
        if (const Gathered *g = find(f); g && !g->failure().isEmpty())
            return g->failure();
    return QString();
}

qint64 TXmlJoinedRows::spillBytes(const QStringList &files) const {
    qint64 n = 0;
    for (const QString &f : files)
        if (Gathered *g = find(f))
            n += g->spill(true).size() + g->spill(false).size();
    return n;
}

bool TXmlJoinedRows::copyRows(const QStringList &files, bool sale, TXmlJoinOutput &out,
                              const std::function<void(qint64)> &progress) const {
    // Declared outside the loop so that the numbering runs on from file to file: after a first
    // spill of 3 rows, the second starts at 4.
    long long number = 1;
    qint64 base = 0;
    for (const QString &f : files) {
        Gathered *g = find(f);
        if (!g)
            return false;
        TXmlJoinOutput &spill = g->spill(sale);
        const qint64 size = spill.size();
        if (!spill.copyNumbered(out, number, [&](qint64 bytes) {
                if (progress)
                    progress(base + bytes);
            }))
            return false;
        // Each copy reports its own bytes, so the sizes of the spills already copied are added:
        // after one of 500 bytes, 120 bytes into the next are reported as 620.
        base += size;
    }
    return true;
}
