#pragma once

#include "store/FbTransaction.h"

#include <QString>
#include <QVariant>

#include <ibase.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A statement prepared in a TFbTransaction, its parameters bound straight
// into Firebird's message buffer: texts as their UTF-8 bytes, numbers as
// integers in units of the parameter's scale (exact), dates as dates. The
// buffer keeps one layout for every execution, so the engine converts
// nothing twice.
class TFbStatement {
public:
    // Prepares sql; throws TFbError.
    TFbStatement(TFbTransaction &tr, const QString &sql);
    ~TFbStatement();
    TFbStatement(const TFbStatement &) = delete;
    TFbStatement &operator=(const TFbStatement &) = delete;

    int paramCount() const { return in_ ? in_->sqld : 0; }
    // The scale of a numeric parameter (decimals, 0 for integers).
    int scaleOf(int i) const;
    // The bytes a text parameter takes at most.
    int paramCapacity(int i) const;

    void setNull(int i);
    // units in the parameter's own scale (12.34 in NUMERIC(18,2): 1234).
    void setUnits(int i, qint64 units);
    // Throws when longer than the parameter takes.
    void setText(int i, std::string_view utf8);
    void setDate(int i, int year, int month, int day);
    // A QString, an integer, a QDate or QDateTime, or null.
    void setValue(int i, const QVariant &value);

    // Runs the statement; throws TFbError with the engine's text.
    void execute();
    // After execute: the value a RETURNING clause gave in column i.
    qint64 returnedInteger(int i) const;

    // A SELECT: open() runs it, each fetch() reads the next row into the
    // column buffers (false after the last). Columns are read as the
    // engine delivers them: no conversion through QVariant or a double.
    void open();
    bool fetch();
    int columnCount() const { return out_ ? out_->sqld : 0; }
    bool isNull(int c) const;
    // A text column's bytes (floats come as the engine's text too).
    std::string_view text(int c) const;
    // A blob column's bytes, read whole.
    std::string blob(int c) const;
    // An integer or numeric column in units of its scale (12.34 in
    // NUMERIC(18,2): 1234); columnScale gives the decimals.
    qint64 units(int c) const;
    int columnScale(int c) const;
    // A date or timestamp column's date; false for a column of another type.
    bool date(int c, int *year, int *month, int *day) const;

private:
    struct Param;
    void describe(XSQLDA *da, std::vector<Param> &params, std::vector<char> &buffer);
    XSQLVAR &var(int i);
    const XSQLVAR &column(int c, short type) const;
    void closeCursor();

    TFbTransaction &tr_;
    isc_stmt_handle stmt_ = 0;
    std::unique_ptr<XSQLDA, void (*)(void *)> in_{nullptr, nullptr};
    std::unique_ptr<XSQLDA, void (*)(void *)> out_{nullptr, nullptr};
    std::vector<Param> inParams_, outParams_;
    std::vector<char> inBuffer_, outBuffer_;
    bool cursorOpen_ = false;
};
