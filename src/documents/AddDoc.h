#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

// Makes the database the store of record for a merged JPK_VAT file: finds or
// creates the company by its NIP and refreshes it from the header, inserts
// the document, its header, every sale and purchase row and the three HTML
// fragments, all in one transaction, and deletes the file after the commit.
// The file is read as a stream, so memory stays flat whatever its size.
class TAddDoc {
public:
    // The steps of a store, in the order they run.
    enum class Step { Company, Document, Header, Rows, HeaderHtml, SumsHtml, Vat7Html, Commit };
    using Progress = std::function<void(qint64 done, qint64 total)>;
    // Called at the start of every step (rows: before each batch); a hook
    // that throws makes the store fail there. For tests.
    using FaultHook = std::function<void(Step step)>;

    // Stores through the data module's connections.
    TAddDoc();
    // Stores through the given connections (a worker thread's own).
    TAddDoc(const QSqlDatabase &db, const QSqlDatabase &memory);
    virtual ~TAddDoc();
    TAddDoc(const TAddDoc &) = delete;
    TAddDoc &operator=(const TAddDoc &) = delete;

    // Stores the file and deletes it; returns the new document key. Throws
    // std::runtime_error with a Polish message naming the file (and the row
    // and field where it applies) on any failure: then nothing is stored and
    // the file stays. progress: bytes of the file read so far, of total.
    int AddDocsToDB(const QString &sJoinFile, std::function<void(qint64 done, qint64 total)> progress = {});

    void setFaultHook(FaultHook hook) { faultHook_ = std::move(hook); }

    // The header dump of the last stored file (name=value lines).
    QStringList Header;
    // Set when the document was stored but the file could not be deleted.
    QString warning() const { return warning_; }

    static const char *stepName(Step step);

private:
    QSqlDatabase connection() const;
    int AddFirm();
    int AddDocument(int idFirma);
    void fault(Step step) const;

    QSqlDatabase db_;
    QSqlDatabase memory_;
    FaultHook faultHook_;
    QString sJoinFile_;
    QString warning_;
};
