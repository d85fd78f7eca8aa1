#pragma once

#include "common/Money.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

struct TFormDescription;

// The rows of one register of a stored document as an accountant reads
// them: number, contractor's tax number and name, document number, dates,
// net, tax and gross, and for JPK_V7 the KSeF number or its mark and the
// row's other marks (GTU, procedures, document type) in one column. Read
// once through the engine's client API into a compact table (a few dozen
// bytes a row: a register of a million rows stays small); a row's every
// field is read from the database when it is shown (record()).
//
// Columns are named like the table's (the grid, the filter and the sort
// find them by name); NETTO, VAT, BRUTTO, KSEF and ZNACZNIKI are the
// computed ones. Display texts: amounts "1 234,56"; the edit role gives
// values to sort by (amounts in grosze, dates as dates).
class TRegisterModel : public QAbstractTableModel {
public:
    // sale: the sale register, else the purchase register.
    TRegisterModel(const QSqlDatabase &db, int idDoc, bool sale, QObject *parent = nullptr);

    // Reads the rows; throws TError with the engine's words.
    void load();

    bool sale() const { return sale_; }
    bool isV7() const { return v7_; }
    QString table() const { return table_; }
    QString lpColumn() const { return lpColumn_; }
    QString nameColumn() const;
    // The columns, in order.
    const QStringList &columns() const { return columns_; }
    int columnOf(const QString &name) const { return int(columns_.indexOf(name)); }

    // The whole row, as the row table holds it (amounts as exact text);
    // empty when it cannot be read.
    QSqlRecord record(int row) const;
    // Whether the row's contractor name, tax number or document number
    // holds text (without regard to letter case).
    bool contains(int row, const QString &text) const;
    qint64 lp(int row) const { return rows_[size_t(row)].lp; }
    // The row's amounts in grosze.
    qint64 net(int row) const { return rows_[size_t(row)].net; }
    qint64 tax(int row) const { return rows_[size_t(row)].tax; }
    qint64 gross(int row) const { return rows_[size_t(row)].net + rows_[size_t(row)].tax; }
    // Bytes the rows take, for the benchmark.
    size_t bytes() const;

    // "1 234,56" (blanks between thousands, a comma before the grosze).
    static QString amountText(const TMoney &amount);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    enum Text { Party, Name, Number, Ksef, Marks, Texts };
    struct Row {
        qint64 lp = 0;
        qint64 net = 0, tax = 0;
        quint32 text[Texts] = {};    // offsets into texts_; the next one ends each
        qint32 date1 = 0, date2 = 0; // Julian days, 0: none
        quint16 ordinal = 0;         // among rows of the same number, in stored order
    };
    QString textOf(int row, Text t) const;

    QSqlDatabase db_;
    int idDoc_;
    bool sale_;
    bool v7_ = false;
    QString table_, lpColumn_;
    QStringList columns_;
    std::vector<Row> rows_;
    std::string texts_;
};
