/*
 * Copies a query's whole result into memory and serves it to Qt views as a table. setQuery()
 * stores the text, connection and values, and refresh() runs them, replacing rows, columns and
 * error between the model reset signals. The read_ timer runs only after a complete read, which
 * lets refreshIfOlder() skip a query whose rows are still fresh.
 */
#include "store/QueryModel.h"

#include <QSqlQuery>

TQueryModel::TQueryModel(QObject *parent) : QAbstractTableModel(parent) {}

bool TQueryModel::setQuery(const QString &sql, const QSqlDatabase &db, const QVariantMap &binds) {
    sql_ = sql;
    db_ = db;
    binds_ = binds;
    return refresh();
}

bool TQueryModel::refresh() {
    beginResetModel();
    rows_.clear();
    error_ = QSqlError();
    QSqlQuery q(db_);
    // Rows are read once, in order, and copied here, so the driver need not cache them for moving
    // back.
    q.setForwardOnly(true);
    bool ok = q.prepare(sql_);
    if (ok) {
        for (auto it = binds_.cbegin(); it != binds_.cend(); ++it)
            q.bindValue(it.key(), it.value());
        ok = q.exec();
    }
    if (!ok) {
        error_ = q.lastError();
        record_ = QSqlRecord();
    } else {
        record_ = q.record();
        const int cols = record_.count();
        while (q.next()) {
            QVector<QVariant> row(cols);
            for (int c = 0; c < cols; ++c)
                row[c] = q.value(c);
            rows_.append(std::move(row));
        }
        // next() returns false both at the end and on an error, so the error is checked
        // separately. Rows read before a failure stay in the model, though the result is false.
        if (q.lastError().isValid()) {
            error_ = q.lastError();
            ok = false;
        }
    }
    q.finish();
    if (ok)
        read_.start();
    else
        read_.invalidate();
    endResetModel();
    return ok;
}

bool TQueryModel::refreshIfOlder(qint64 ms) {
    // With ms = 5000, rows read 3 seconds ago are kept and true is returned without a query.
    if (read_.isValid() && !read_.hasExpired(ms))
        return true;
    return refresh();
}

// The query and its values stay stored, so refresh() can bring the rows back.
void TQueryModel::clear() {
    beginResetModel();
    read_.invalidate();
    rows_.clear();
    record_ = QSqlRecord();
    endResetModel();
}

QVariant TQueryModel::value(int row, const QString &column) const {
    return value(row, columnIndex(column));
}

// An unknown column name arrives as -1 from columnIndex() and gives an invalid QVariant, as any
// index out of range does.
QVariant TQueryModel::value(int row, int column) const {
    if (row < 0 || row >= rows_.size() || column < 0 || column >= record_.count())
        return {};
    return rows_[row][column];
}

int TQueryModel::rowCount(const QModelIndex &parent) const {
    // Cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(rows_.size());
}

int TQueryModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : record_.count();
}

QVariant TQueryModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return value(index.row(), index.column());
}

QVariant TQueryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < record_.count())
        return record_.fieldName(section);
    // Row headers and other roles fall to Qt's default, which numbers rows from 1.
    return QAbstractTableModel::headerData(section, orientation, role);
}
