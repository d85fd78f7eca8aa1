#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

class QSqlQuery;

// A list window's copy of a document's rows, read once. The columns the
// grid shows, sorts and filters are kept as values; the others are
// packed per row and unpacked for the row being shown, so a register of
// a hundred thousand rows stays small.
class TMemTable : public QAbstractTableModel {
public:
    TMemTable(const QStringList &gridColumns, QObject *parent);
    // Reads every row of the query; throws TError with the engine's text
    // when the reading fails (the table is then empty).
    void load(QSqlQuery &query);

    QSqlRecord record() const { return record_; }
    // The structure with the values of one row.
    QSqlRecord record(int row) const;
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString &column) const { return value(row, record_.indexOf(column)); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList gridColumns_;
    QSqlRecord record_;
    std::vector<int> slot_;                     // column -> place among the kept values or packed ones
    std::vector<bool> kept_;                    // column is kept as a value
    std::vector<std::vector<QVariant>> values_; // kept columns, each a vector over the rows
    std::vector<QByteArray> packed_;            // the other columns of each row
};
