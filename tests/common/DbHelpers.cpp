/*
 * Runs one statement per call for the tests, through the shared run(), which binds the values by
 * position and records a refusal as a test failure without ending the test.
 */
#include "common/DbHelpers.h"

#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace testdb {

namespace {
bool run(QSqlQuery &q, const QString &sql, const QVariantList &binds) {
    q.prepare(sql);
    for (const QVariant &v : binds)
        q.addBindValue(v);
    if (q.exec())
        return true;
    ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
    return false;
}
} // namespace

// A null result can also be a NULL in the column; only Row::Required reports a missing row.
QVariant scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &binds, Row row) {
    QSqlQuery q(db);
    if (!run(q, sql, binds))
        return {};
    if (q.next())
        return q.value(0);
    if (row == Row::Required)
        ADD_FAILURE() << sql.toStdString() << ": no row";
    return {};
}

void exec(const QSqlDatabase &db, const QString &sql, const QVariantList &binds) {
    QSqlQuery q(db);
    run(q, sql, binds);
}

} // namespace testdb
