#pragma once

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>
#include <QVariantMap>
#include <QVector>

// A read-only snapshot of a query's rows. The query is run to its end and
// finished at once, so no reader keeps a transaction open while a view
// shows the rows. Header labels are the column names.
class TQueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TQueryModel(QObject *parent = nullptr);

    // Runs sql with the named values bound (":name" -> value). False on error.
    bool setQuery(const QString &sql, const QSqlDatabase &db, const QVariantMap &binds = {});
    // Runs the same query again.
    bool refresh();
    // Runs it again unless its rows were read within the last ms
    // milliseconds (a view shown just after the start has them already).
    bool refreshIfOlder(qint64 ms);
    void clear();

    QSqlError lastError() const { return error_; }
    QString queryText() const { return sql_; }
    int columnIndex(const QString &name) const { return record_.indexOf(name); }
    QVariant value(int row, const QString &column) const;
    QVariant value(int row, int column) const;
    QSqlRecord record() const { return record_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString sql_;
    QSqlDatabase db_;
    QVariantMap binds_;
    QSqlRecord record_;
    QVector<QVector<QVariant>> rows_;
    QSqlError error_;
    QElapsedTimer read_; // since the rows were read
};
