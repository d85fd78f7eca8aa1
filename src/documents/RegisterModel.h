#pragma once

#include "common/Money.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <list>
#include <optional>
#include <unordered_map>
#include <vector>

struct TFormDescription;
class TBackgroundTask;
class TFbStatement;

// The rows of one register of a stored document as an accountant reads
// them: number, contractor's tax number and name, document number, dates,
// net, tax and gross, and for JPK_V7 the KSeF number or its mark and the
// row's other marks (GTU, procedures, document type) in one column.
//
// A register may hold a million rows, so the model keeps only the engine's
// key of each row shown, in the order shown (8 bytes a row); the rows' texts
// and amounts are read a page at a time as the grid asks for them, a row's
// every field when it is shown (record()). The filter and the order are the
// model's own: the filter runs in the database with bound values, the
// order is made here from one read of the sorted columns, and the count and
// totals of the rows shown come from one aggregate of the database.
//
// Columns are named like the table's (the grid finds them by name); NETTO,
// VAT, BRUTTO, KSEF and ZNACZNIKI are the computed ones. Display texts:
// amounts "1 234,56"; the edit role gives values to sort by (amounts in
// grosze, dates as dates).
class TRegisterModel : public QAbstractTableModel {
    // A row as the list shows it, and a page of them.
    enum Text { Party, Name, Number, Ksef, Marks, Texts };
    struct Row {
        qint64 lp = 0;
        qint64 net = 0, tax = 0;
        qint32 date1 = 0, date2 = 0; // Julian days, 0: none
        QString text[Texts];
    };
    using Page = std::vector<Row>;

public:
    struct SortKey {
        int column;
        bool descending;
    };
    // The rows shown: how many, and their net and tax in grosze.
    struct Totals {
        qint64 rows = 0;
        __extension__ __int128 net = 0, tax = 0;
    };

    // sale: the sale register, else the purchase register.
    TRegisterModel(const QSqlDatabase &db, int idDoc, bool sale, QObject *parent = nullptr);
    ~TRegisterModel() override;

    // Reads the keys of the rows shown and their totals; throws TError with
    // the engine's words (the model is empty then).
    void load();

    // Rows whose contractor's (supplier's) name, tax number or document
    // number holds text (any letter case, taken literally), and whose number
    // is lp; empty text and no lp: every row. Reads the rows again; throws
    // TError.
    void setFilter(const QString &text, std::optional<qint64> lp);
    QString filterText() const { return filterText_; }
    // The order by columns in turn, ties in number order; empty: number
    // order. Reads the rows again; throws TError.
    void setOrder(const QList<SortKey> &keys);
    QList<SortKey> order() const { return order_; }
    // "NAZWAKONTRAHENTA:A;NETTO:D" (as the grid writes its sort) as keys;
    // names the model does not have are left out.
    QList<SortKey> orderOf(const QString &indexText) const;

    // An order read off the window's thread: newOrder (on the model's
    // thread) says what to read, readOrder reads the keys of the rows shown
    // (the filter as it is) in that order on db, a connection of the
    // caller's own, on any thread; task (may be null) hears how far it is
    // and may stop it (TTaskCancelled). readOrder throws TError with the
    // engine's words.
    struct Ordered {
        QList<SortKey> keys;
        std::vector<quint64> rows;
        int reading = 0; // which reading of the rows it sorts
        qint64 count = 0;
        std::list<std::pair<int, Page>> pages; // the first rows in that order
    };
    Ordered newOrder(const QList<SortKey> &keys) const;
    void readOrder(const QSqlDatabase &db, Ordered &ordered, TBackgroundTask *task) const;
    // Shows the rows in that order, on the model's thread; false (nothing
    // changed) when the rows have been read again since.
    bool applyOrder(Ordered ordered);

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
    qint64 lp(int row) const;
    // The engine's key of a row (0: none), and the row that has a key now
    // (-1: none shown).
    quint64 keyAt(int row) const { return row >= 0 && size_t(row) < keys_.size() ? keys_[size_t(row)] : 0; }
    int rowOfKey(quint64 key) const;
    // The row's amounts in grosze.
    qint64 net(int row) const;
    qint64 tax(int row) const;
    qint64 gross(int row) const { return net(row) + tax(row); }
    // The rows shown and their totals; the document's rows.
    const Totals &totals() const { return totals_; }
    qint64 allRows() const { return allRows_; }
    // Bytes the model holds, for the benchmark.
    size_t bytes() const;

    // "1 234,56" (blanks between thousands, a comma before the grosze).
    static QString amountText(const TMoney &amount);
    // The table that holds the document's sale (or purchase) rows: a
    // JPK_V7 document's are apart from JPK_VAT's.
    static QString tableOf(const QSqlDatabase &db, int idDoc, bool sale);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const Row *rowAt(int row) const;
    const Page *page(int number) const;
    std::optional<Page> readPage(const QSqlDatabase &db, const std::vector<quint64> &keys, int number) const;
    QString whereSql() const;
    void bindWhere(TFbStatement &st, int first) const;
    std::vector<quint64> readKeys(const QSqlDatabase &db, const QList<SortKey> &order, qint64 count,
                                  TBackgroundTask *task) const;
    Totals readTotals(const QSqlDatabase &db) const;
    void reread();

    QSqlDatabase db_;
    int idDoc_;
    bool sale_;
    bool v7_ = false;
    QString table_, lpColumn_;
    QStringList columns_;
    QStringList select_; // the list's columns as SQL, in the order of Row
    // The columns that make net and tax, with their signs.
    QList<QPair<QString, int>> netTerms_, taxTerms_;
    QString filterText_;
    std::optional<qint64> filterLp_;
    QList<SortKey> order_;
    std::vector<quint64> keys_; // the engine's row keys, in the order shown
    int reading_ = 0;           // counts the readings of the rows
    Totals totals_;
    qint64 allRows_ = 0;
    // The pages read last, the newest first.
    mutable std::list<std::pair<int, Page>> pages_;
    mutable QString recordSql_;
};
