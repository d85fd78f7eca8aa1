#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>

// The tests' statements on a database, values bound in order. A statement
// the database refuses is a test failure that names it.
namespace testdb {

enum class Row { Optional, Required };

// The first column of the first row; null without a row (a failure too
// when the row is Required).
QVariant scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {},
                Row row = Row::Optional);
void exec(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {});

} // namespace testdb
