#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QSqlQuery;

class TFbStatement;
class TFbTransaction;

// One stored document as the lists show it.
struct TDocumentEntry {
    int id = 0;
    QString nip;
    QString company; // the taxpayer's name as the document was stored
    QDate from;
    QDate to;
    QDateTime created;
    QDateTime sent; // null while unsent
    QString reference;
    QString status;
};

// The queries over stored documents that the windows and the command line
// share: the list of documents, the rows of one document with every column
// (amounts as exact text), their count, and the stored HTML fragments. Table
// and column names come from the system tables (TTableColumns), never from
// outside; keys are bound.
class TDocumentQueries {
public:
    enum class Fragment { Head, Sums, Vat7 };

    explicit TDocumentQueries(const QSqlDatabase &db);

    // Every stored document, in key order; false when the database refused
    // (lastError says why).
    bool documents(QList<TDocumentEntry> &out);
    // One stored document; nothing when there is none or the database
    // refused (lastError says which).
    std::optional<TDocumentEntry> document(int idDoc);
    // Whether the document is stored; nothing when the database refused.
    std::optional<bool> exists(int idDoc);
    // The rows of one document in a row table; -1 when they cannot be counted.
    int rowCount(const QString &table, int idDoc);
    // Runs the query of one document's rows in a row table: every column in
    // table order, amounts as exact text under their own names, in the order
    // of lpColumn and, among equal numbers, as stored. False when the table
    // or the column is unknown or the database refused.
    bool rows(const QString &table, const QString &lpColumn, int idDoc, QSqlQuery &query);
    // The header of a stored document for rebuilding it: the header row as
    // the file gave it with the document's period and time of storing.
    // Nothing when the document has none; throws std::runtime_error when the
    // database refuses.
    std::optional<QSqlRecord> exportHeader(int idDoc);
    // The rows of one document in a row table for rebuilding it, read in
    // tr's snapshot through the client API: the columns of select, in the
    // order of lpColumn and, among equal numbers, as stored. Open; throws
    // TFbError.
    static std::unique_ptr<TFbStatement> exportRows(TFbTransaction &tr, const QString &table,
                                                    const QString &lpColumn, const QStringList &select,
                                                    int idDoc);

    // A stored fragment; empty when the document has none, nothing when the
    // database refused.
    std::optional<QString> fragment(Fragment kind, int idDoc);
    // The common style block stored with the fragments (empty when none).
    QString style();

    QString lastError() const { return lastError_; }

private:
    bool fail(const QSqlQuery &q);

    QSqlDatabase db_;
    QString lastError_;
};
