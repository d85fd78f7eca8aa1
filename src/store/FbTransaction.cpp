/*
 * Runs one Firebird transaction on an attachment borrowed from a Qt connection and turns status
 * vectors into TFbError. The constructor starts it, commit() or rollback() ends it, and the
 * connection must stay open meanwhile.
 */
#include "store/FbTransaction.h"

#include <QSqlDriver>
#include <QVariant>

QString TFbError::textOf(const ISC_STATUS *status, const QString &fallback) {
    QString text;
    char buf[1024];
    const ISC_STATUS *p = status;
    // Each call moves p to the next message; zero marks the end.
    while (fb_interpret(buf, sizeof buf, &p) > 0) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += QString::fromUtf8(buf);
    }
    return text.isEmpty() ? fallback : text;
}

void TFbError::check(const ISC_STATUS *status, const QString &what) {
    // An error is a leading 1 with a nonzero code after it, so warnings pass.
    if (status[0] == 1 && status[1] != 0)
        throw TFbError(textOf(status, what), int(isc_sqlcode(status)));
}

TFbTransaction::TFbTransaction(const QSqlDatabase &db) {
    // The QIBASE driver hands out its attachment handle.
    const QVariant h = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    if (!h.isValid() || h.metaType() != QMetaType::fromType<isc_db_handle>() ||
        db.driverName() != QLatin1String("QIBASE"))
        throw TFbError(QStringLiteral("brak połączenia z bazą danych Firebird"));
    db_ = h.value<isc_db_handle>();
    ISC_STATUS_ARRAY status;
    isc_start_transaction(status, &tr_, 1, &db_, 0, nullptr);
    TFbError::check(status, QStringLiteral("nie można rozpocząć transakcji"));
}

TFbTransaction::~TFbTransaction() {
    rollback();
}

void TFbTransaction::commit() {
    ISC_STATUS_ARRAY status;
    // Success zeroes tr_, so the destructor has nothing to roll back; after a failure it still
    // does.
    isc_commit_transaction(status, &tr_);
    TFbError::check(status, QStringLiteral("nie można zatwierdzić transakcji"));
}

void TFbTransaction::rollback() {
    if (!tr_)
        return;
    ISC_STATUS_ARRAY status;
    isc_rollback_transaction(status, &tr_);
    tr_ = 0; // a failed rollback leaves nothing this object could do again
}
