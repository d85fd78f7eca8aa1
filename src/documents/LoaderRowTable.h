#pragma once

#include "common/Money.h"
#include "documents/TableColumns.h"

#include <QSqlDatabase>
#include <QString>

#include <libxml/tree.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TFbStatement;
class TFbTransaction;

// One register of a document being stored (sale or purchase): the columns
// of its table, the element to column map, the exact sums of its amount
// columns, and the inserts. A row goes to the database by the prepared
// insert of the columns it has (a document has few such sets), its values
// bound as they were read. Throws TDocumentError.
class TLoaderRowTable {
public:
    // db: where the table's columns are read; tr: the inserts' transaction;
    // onStep: called before every few rows (the loader's step "rows").
    TLoaderRowTable(const QSqlDatabase &db, TFbTransaction &tr, const char *table, const char *element,
                    const char *lpName, int variant, std::function<void()> onStep);
    ~TLoaderRowTable();
    TLoaderRowTable(const TLoaderRowTable &) = delete;
    TLoaderRowTable &operator=(const TLoaderRowTable &) = delete;

    const TTableColumns &columns() const { return columns_; }
    const std::vector<int> &amountColumns() const { return amountColumns_; }
    int count() const { return count_; }
    // The exact sum of a column over the rows so far; null when no row has
    // a value in it.
    std::optional<TMoney> sum(int col) const;
    std::optional<TMoney> sum(const char *column) const;

    // Rows whose column holds value (TypDokumentu FP) keep their amounts
    // out of sum(); skippedSum() adds them up apart.
    void setSkipMark(const QString &column, const QString &value);
    std::optional<TMoney> skippedSum(int col) const;
    int skippedRows() const { return skippedRows_; }
    // Rows with a value in the column (a marker such as DI); 0 when the
    // table has no such column.
    int rowsWith(const QString &column) const;

    // Reads one row element and inserts it; throws naming the row and the
    // field when a value does not fit its column.
    void addRow(xmlNodePtr row, int idDoc);

private:
    // A value as it goes to its parameter.
    struct Value {
        qint64 number = 0; // integers, amounts in units of the column's scale
        std::string text;
        int year = 0, month = 0, day = 0;
    };
    // A prepared insert and the columns it names after ID_DOKUMENTU.
    struct Insert {
        std::unique_ptr<TFbStatement> statement;
        std::vector<int> columns;
    };

    QString elementFor(int col) const;
    [[noreturn]] void fail(const QString &lp, std::string_view field, const QString &why) const;
    void convert(int col, std::string_view text, const QString &lp, std::string_view field);
    void insert(int idDoc);
    Insert &statementFor();

    std::function<void()> onStep_;
    TFbTransaction &tr_;
    QString table_;
    QString element_;
    QString lpName_;
    TTableColumns columns_;
    std::unordered_map<std::string, int> byName_;
    std::unordered_map<std::string, int> aliases_;
    std::vector<int> amountColumns_;
    int idColumn_ = -1;
    int lpColumn_ = -1;
    int count_ = 0;
    std::vector<Value> row_;   // the row being read, by column
    std::vector<char> has_;    // columns the row has a value in
    std::vector<char> seen_;   // columns with a value in some row so far
    std::vector<TMoney> sums_; // per amount column, over every row
    std::vector<TMoney> skipped_;
    std::vector<char> skippedSeen_;
    std::vector<int> filled_; // per column, rows with a value in it
    int skipColumn_ = -1;
    std::string skipValue_;
    int skippedRows_ = 0;
    std::unordered_map<std::string, Insert> inserts_;
    std::string lpKey_;
};
