#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class TFbTransaction;

// Makes the database the store of record for a JPK_VAT or JPK_V7 file: finds or
// creates the company by its NIP and refreshes it from the header (the
// register shows the latest data), inserts the document, its header with the
// subject data it keeps for good, every sale and purchase row and the three
// HTML fragments, all in one transaction. The file is validated in the same
// pass; an invalid file stores nothing. The file is read as a stream, so
// memory stays flat whatever its size.
//
// The file stays where it is unless the caller hands it over: the merge
// workspace's own work file is deleted after the commit, a user's file never.
class TAddDoc {
public:
    // The steps of a store, in the order they run.
    enum class Step { Company, Document, Header, Rows, HeaderHtml, SumsHtml, Vat7Html, Commit };
    using Progress = std::function<void(qint64 done, qint64 total)>;
    // Called at the start of every step (rows: before each batch); a hook
    // that throws makes the store fail there. For tests.
    using FaultHook = std::function<void(Step step)>;

    // db: the connection to store through (the data module's, or a worker
    // thread's own); sPathXSD: the schemas the file is validated against;
    // sPathXSL: the style sheets of the fragments.
    TAddDoc(const QSqlDatabase &db, const QString &sPathXSD, const QString &sPathXSL);
    virtual ~TAddDoc();
    TAddDoc(const TAddDoc &) = delete;
    TAddDoc &operator=(const TAddDoc &) = delete;

    // Stores the file; returns the new document key. Throws
    // std::runtime_error with a Polish message naming the file (and the row
    // and field where it applies) on any failure: then nothing is stored and
    // the file stays. progress: bytes of the file read so far, of total.
    int AddDocsToDB(const QString &sJoinFile, std::function<void(qint64 done, qint64 total)> progress = {});

    void setFaultHook(FaultHook hook) { faultHook_ = std::move(hook); }
    // Asked when a document of the same content (TContentDigest) is stored
    // already, with its key; true stores a second copy, false throws
    // TDuplicateDeclined. Without it such a file is refused.
    using ConfirmDuplicate = std::function<bool(int existingId)>;
    void setConfirmDuplicate(ConfirmDuplicate confirm) { confirmDuplicate_ = std::move(confirm); }
    // The file is the caller's own work file: delete it after the commit.
    void setDeleteAfterStore(bool remove) { deleteAfterStore_ = remove; }
    // The file is a correction of that stored document: the link is stored
    // with it.
    void setCorrects(int idDoc) { corrects_ = idDoc; }

    // The key of the province a header names, found case- and
    // prefix-tolerantly ("mazowieckie", "woj. Mazowieckie"); null when it
    // names none of the sixteen.
    static QVariant ProvinceKey(const QSqlDatabase &db, const QString &name);

    // The header dump of the last stored file (name=value lines).
    QStringList Header;
    // Set when the document was stored but the file could not be deleted.
    QString warning() const { return warning_; }

    static const char *stepName(Step step);

private:
    QSqlDatabase connection() const;
    int AddFirm(TFbTransaction &tr);
    int AddDocument(int idFirma, TFbTransaction &tr, const QString &typ);
    static QStringList v7HeaderLines(const QStringList &header);
    void fault(Step step) const;

    // Asks (or refuses) when a stored document carries one of digests.
    void checkDuplicate(const QStringList &digests);
    // Documents stored by earlier versions carry the digest of their bytes.
    bool storedByEarlierVersions();

    QSqlDatabase db_;
    QString sPathXSD;
    QString sPathXSL;
    FaultHook faultHook_;
    ConfirmDuplicate confirmDuplicate_;
    bool deleteAfterStore_ = false;
    int corrects_ = 0;
    QString sJoinFile_;
    QString warning_;
};
