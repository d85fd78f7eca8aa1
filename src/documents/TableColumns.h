#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// The columns of a database table as the system tables describe them, in
// column order: what the loader needs to check a value before the database
// sees it and to declare the parameters that carry it, and what the readers
// need to select values exactly. The program's one reader of the column
// metadata.
class TTableColumns {
public:
    // Real: a floating-point column.
    enum class Kind { Integer, Amount, Real, Text, Date, Timestamp };
    struct Column {
        QString name;
        Kind kind = Kind::Text;
        int length = 0;        // characters, for text
        int scale = 0;         // decimals, for amounts
        qint64 maxInteger = 0; // the largest value, for integers
        bool required = false;

        // The type of an EXECUTE BLOCK parameter that carries a value of this
        // column; amounts travel as BIGINT units of the column's scale (see
        // valueExpression).
        QString paramType() const;
        // Bytes the parameter takes in the statement's message.
        int paramBytes() const;
        // The expression that turns the parameter into the column's value.
        QString valueExpression(const QString &param) const;
        // The column in a SELECT under its own name: amounts and reals as
        // exact text (the driver would pass them through a double).
        QString selectExpression() const;
    };

    // Empty when the table does not exist.
    static TTableColumns read(const QSqlDatabase &db, const QString &table);

    bool isEmpty() const { return columns_.isEmpty(); }
    int size() const { return int(columns_.size()); }
    const Column &at(int i) const { return columns_.at(i); }
    int indexOf(const QString &name) const;
    QList<Column>::const_iterator begin() const { return columns_.begin(); }
    QList<Column>::const_iterator end() const { return columns_.end(); }

    // Throws a refusal (TDocumentError) when value is longer than the column
    // takes; field names the value for the message.
    void checkLength(const QString &column, const QString &value, const QString &field) const;

    // Characters as the database counts them (code points).
    static qsizetype charCount(const QString &s);

private:
    QList<Column> columns_;
};
