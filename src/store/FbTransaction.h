#pragma once

#include "common/Error.h"

#include <QSqlDatabase>
#include <QString>

#include <ibase.h>

#include <stdexcept>

// A transaction of its own on the attachment of a QIBASE connection, run
// through Firebird's client API: for work where Qt's binding of every
// parameter costs more than the engine's insert (storing a document's rows).
// Qt's statements on the same connection run in transactions of their own
// and do not see this one's changes until it commits.
class TFbTransaction {
public:
    // Starts the transaction; throws TFbError when the connection is not a
    // Firebird one or the engine refuses.
    explicit TFbTransaction(const QSqlDatabase &db);
    // Rolls back unless committed.
    ~TFbTransaction();
    TFbTransaction(const TFbTransaction &) = delete;
    TFbTransaction &operator=(const TFbTransaction &) = delete;

    void commit();
    void rollback();

    isc_db_handle *database() { return &db_; }
    isc_tr_handle *handle() { return &tr_; }

private:
    isc_db_handle db_ = 0;
    isc_tr_handle tr_ = 0;
};

// An error of the Firebird client: the engine's own text.
class TFbError : public TError {
public:
    explicit TFbError(const QString &text, int sqlcode = 0) : TError(text), text_(text), sqlcode_(sqlcode) {}
    const QString &text() const { return text_; }
    // What another attachment's work at the same moment fails a statement
    // with (update conflict, deadlock, lock conflict, a key it took): tried
    // again in a new transaction, the work sees it.
    bool conflict() const {
        return sqlcode_ == -913 || sqlcode_ == -803 ||
               (sqlcode_ == -901 && text_.contains(QLatin1String("lock conflict")));
    }
    // The text of a status vector, or fallback when it holds none.
    static QString textOf(const ISC_STATUS *status, const QString &fallback);
    // Throws when the status vector holds an error.
    static void check(const ISC_STATUS *status, const QString &what);

private:
    QString text_;
    int sqlcode_ = 0;
};
