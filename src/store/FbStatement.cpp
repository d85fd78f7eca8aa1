/*
 * Prepares one SQL statement through Firebird's C API and moves values between C++ types and the
 * engine's message buffers. The constructor has the engine describe parameters and columns, then
 * describe() rewrites both descriptions to a few wide types and points them into buffers owned by
 * the object. Setters write into the input buffer; execute() sends it once, while open() starts a
 * cursor whose rows fetch() places in the output buffer for the column readers. Everything runs in
 * the caller's transaction, which is held by reference and must outlive the statement.
 */
#include "store/FbStatement.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {
// In SQL dialect 3 a DATE carries no time of day and has a type separate from TIMESTAMP. The same
// dialect is passed to each prepare, describe, execute and fetch call.
constexpr unsigned short kDialect = 3;

// XSQLDA ends in a variable-length array, so its size is computed for n entries and the memory
// comes from calloc; its owner must therefore free it with std::free. sqln tells the engine how
// many entries fit.
XSQLDA *newDa(int n) {
    auto *da = static_cast<XSQLDA *>(std::calloc(1, XSQLDA_LENGTH(n)));
    if (!da)
        throw std::bad_alloc();
    da->version = SQLDA_VERSION1;
    da->sqln = short(n);
    return da;
}

// Gives the factor from whole numbers to scaled units: 100 for n = 2, and 1 for zero or a negative
// n.
qint64 power10(int n) {
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}
} // namespace

// Where a parameter's value lives in the buffer, and what it takes.
struct TFbStatement::Param {
    size_t offset = 0;
    short type = 0; // SQL_VARYING, SQL_INT64, SQL_TYPE_DATE, SQL_TIMESTAMP, SQL_TYPE_TIME
    short capacity = 0;
    // The engine's null indicator: -1 for NULL, 0 for a value. Starting at -1 means a parameter
    // that was never set is sent as NULL.
    short null = -1;
};

TFbStatement::TFbStatement(TFbTransaction &tr, const QString &sql) : tr_(tr) {
    ISC_STATUS_ARRAY status;
    isc_dsql_allocate_statement(status, tr_.database(), &stmt_);
    TFbError::check(status, QStringLiteral("nie można przygotować polecenia"));
    // Eight entries are a first guess that spares most short statements a second describe call.
    out_ = {newDa(8), std::free};
    const QByteArray text = sql.toUtf8();
    isc_dsql_prepare(status, tr_.handle(), &stmt_, 0, text.constData(), kDialect, out_.get());
    TFbError::check(status, QStringLiteral("nie można przygotować polecenia"));
    // sqld is the number the statement has, sqln the number there was room for. With 12 columns
    // the first call fills no usable description of them all, so a descriptor of 12 entries is
    // allocated and described again.
    if (out_->sqld > out_->sqln) {
        out_ = {newDa(out_->sqld), std::free};
        isc_dsql_describe(status, &stmt_, kDialect, out_.get());
        TFbError::check(status, QStringLiteral("nie można opisać wyniku polecenia"));
    }
    in_ = {newDa(8), std::free};
    isc_dsql_describe_bind(status, &stmt_, kDialect, in_.get());
    TFbError::check(status, QStringLiteral("nie można opisać parametrów polecenia"));
    if (in_->sqld > in_->sqln) {
        in_ = {newDa(in_->sqld), std::free};
        isc_dsql_describe_bind(status, &stmt_, kDialect, in_.get());
        TFbError::check(status, QStringLiteral("nie można opisać parametrów polecenia"));
    }
    // This comes last because it stores pointers in the final descriptors; replacing in_ or out_
    // afterwards would lose them.
    describe(in_.get(), inParams_, inBuffer_);
    describe(out_.get(), outParams_, outBuffer_);
}

TFbStatement::~TFbStatement() {
    if (stmt_) {
        // Dropping the statement closes its cursor too.
        ISC_STATUS_ARRAY status;
        isc_dsql_free_statement(status, &stmt_, DSQL_drop);
    }
}

// Works in two passes: the first picks each entry's type and offset, the second sets the pointers
// once the buffer has its final size. Resizing params or buffer later would leave the descriptors
// pointing at freed memory.
void TFbStatement::describe(XSQLDA *da, std::vector<Param> &params, std::vector<char> &buffer) {
    params.assign(size_t(da->sqld), Param());
    size_t size = 0;
    for (int i = 0; i < da->sqld; ++i) {
        XSQLVAR &v = da->sqlvar[i];
        Param &p = params[size_t(i)];
        size_t bytes = 0;
        // The lowest bit of sqltype only says whether the entry may be NULL, so it is masked off
        // before comparing types.
        switch (v.sqltype & ~1) {
        case SQL_TEXT:
        case SQL_VARYING:
            p.type = SQL_VARYING;
            p.capacity = v.sqllen;
            // A varying text is a two-byte length followed by its bytes, hence the extra short.
            bytes = sizeof(short) + size_t(v.sqllen);
            break;
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            // Sent and read as text: the engine converts it.
            p.type = SQL_VARYING;
            p.capacity = 32;
            v.sqllen = 32;
            v.sqlscale = 0;
            bytes = sizeof(short) + 32;
            break;
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
            // Every integer width becomes 64 bits, while sqlscale stays as described: 12.34 in a
            // NUMERIC(4,2) column arrives as 1234.
            p.type = SQL_INT64;
            v.sqllen = sizeof(ISC_INT64);
            bytes = sizeof(ISC_INT64);
            break;
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
            p.type = short(v.sqltype & ~1);
            bytes = sizeof(ISC_DATE);
            break;
        case SQL_TIMESTAMP:
            p.type = SQL_TIMESTAMP;
            bytes = sizeof(ISC_TIMESTAMP);
            break;
        case SQL_BLOB:
            // The blob's id; its bytes are read by blob().
            p.type = SQL_BLOB;
            bytes = sizeof(ISC_QUAD);
            break;
        default:
            throw TFbError(QStringLiteral("nieobsługiwany typ parametru %1").arg(v.sqltype & ~1));
        }
        // Setting the lowest bit makes the engine use the null indicator even for an entry it
        // described as NOT NULL.
        v.sqltype = short(p.type | 1);
        // Rounds the offset up to a multiple of 8 for alignment: after a 10-byte text, which takes
        // 12 bytes, the next value starts at 16.
        size = (size + 7) & ~size_t(7);
        p.offset = size;
        size += bytes;
    }
    buffer.assign(size, '\0');
    for (int i = 0; i < da->sqld; ++i) {
        da->sqlvar[i].sqldata = buffer.data() + params[size_t(i)].offset;
        da->sqlvar[i].sqlind = &params[size_t(i)].null;
    }
}

// The setters call this before indexing inParams_, so a bad index throws first. Messages count
// parameters from 1.
XSQLVAR &TFbStatement::var(int i) {
    if (i < 0 || i >= paramCount())
        throw TFbError(QStringLiteral("brak parametru %1").arg(i + 1));
    return in_->sqlvar[i];
}

// Firebird stores two decimals as scale -2, so the sign is turned. An index out of range gives 0
// here instead of throwing.
int TFbStatement::scaleOf(int i) const {
    return i >= 0 && i < paramCount() ? -in_->sqlvar[i].sqlscale : 0;
}

int TFbStatement::paramCapacity(int i) const {
    return i >= 0 && i < paramCount() ? inParams_[size_t(i)].capacity : 0;
}

void TFbStatement::setNull(int i) {
    // Called for its range check alone.
    var(i);
    inParams_[size_t(i)].null = -1;
}

void TFbStatement::setUnits(int i, qint64 units) {
    XSQLVAR &v = var(i);
    if (inParams_[size_t(i)].type != SQL_INT64)
        throw TFbError(QStringLiteral("parametr %1 nie jest liczbą").arg(i + 1));
    std::memcpy(v.sqldata, &units, sizeof units);
    inParams_[size_t(i)].null = 0;
}

void TFbStatement::setText(int i, std::string_view utf8) {
    XSQLVAR &v = var(i);
    Param &p = inParams_[size_t(i)];
    if (p.type != SQL_VARYING)
        throw TFbError(QStringLiteral("parametr %1 nie jest tekstem").arg(i + 1));
    // The limit counts bytes, not characters: a capacity of 10 takes five letters "ż", which need
    // two bytes each in UTF-8. Longer text is refused, not cut.
    if (utf8.size() > size_t(p.capacity))
        throw TFbError(QStringLiteral("tekst ma %1 bajtów, a parametr %2 przyjmuje najwyżej %3")
                           .arg(utf8.size())
                           .arg(i + 1)
                           .arg(p.capacity));
    const short length = short(utf8.size());
    std::memcpy(v.sqldata, &length, sizeof length);
    std::memcpy(v.sqldata + sizeof length, utf8.data(), utf8.size());
    p.null = 0;
}

void TFbStatement::setDate(int i, int year, int month, int day) {
    XSQLVAR &v = var(i);
    Param &p = inParams_[size_t(i)];
    // The zeroed time fields make a date bound to a TIMESTAMP parameter midnight of that day.
    // std::tm counts years from 1900 and months from 0.
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    if (p.type == SQL_TYPE_DATE) {
        isc_encode_sql_date(&t, reinterpret_cast<ISC_DATE *>(v.sqldata));
    } else if (p.type == SQL_TIMESTAMP) {
        isc_encode_timestamp(&t, reinterpret_cast<ISC_TIMESTAMP *>(v.sqldata));
    } else {
        throw TFbError(QStringLiteral("parametr %1 nie jest datą").arg(i + 1));
    }
    p.null = 0;
}

void TFbStatement::setValue(int i, const QVariant &value) {
    if (value.isNull()) {
        setNull(i);
        return;
    }
    switch (value.metaType().id()) {
    case QMetaType::QString:
        setText(i, value.toString().toUtf8().toStdString());
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
        // A whole number for a text parameter is written as its digits; otherwise it is raised to
        // the parameter's scale, so 12 for NUMERIC(18,2) becomes 1200.
        if (inParams_.at(size_t(i)).type == SQL_VARYING)
            setText(i, QByteArray::number(value.toLongLong()).toStdString());
        else
            setUnits(i, value.toLongLong() * power10(scaleOf(i)));
        return;
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        setDate(i, d.year(), d.month(), d.day());
        return;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        XSQLVAR &v = var(i);
        Param &p = inParams_[size_t(i)];
        // A DATE parameter is refused here, so a time of day is never dropped silently.
        if (p.type != SQL_TIMESTAMP)
            throw TFbError(QStringLiteral("parametr %1 nie jest chwilą").arg(i + 1));
        std::tm t{};
        t.tm_year = dt.date().year() - 1900;
        t.tm_mon = dt.date().month() - 1;
        t.tm_mday = dt.date().day();
        t.tm_hour = dt.time().hour();
        t.tm_min = dt.time().minute();
        t.tm_sec = dt.time().second();
        auto *ts = reinterpret_cast<ISC_TIMESTAMP *>(v.sqldata);
        isc_encode_timestamp(&t, ts);
        // std::tm has no fraction of a second, so the milliseconds are added after encoding: 250
        // ms adds 2500.
        ts->timestamp_time += ISC_TIME(dt.time().msec() * 10); // units of 1/10000 s
        p.null = 0;
        return;
    }
    default:
        throw TFbError(QStringLiteral("nieobsługiwany typ wartości parametru %1").arg(i + 1));
    }
}

void TFbStatement::execute() {
    ISC_STATUS_ARRAY status;
    XSQLDA *in = in_->sqld > 0 ? in_.get() : nullptr;
    // A statement with output columns, such as INSERT with RETURNING, delivers its single row
    // straight into the output buffer without a cursor.
    if (out_->sqld > 0)
        isc_dsql_execute2(status, tr_.handle(), &stmt_, kDialect, in, out_.get());
    else
        isc_dsql_execute(status, tr_.handle(), &stmt_, kDialect, in);
    TFbError::check(status, QStringLiteral("baza danych odrzuciła polecenie"));
}

// Gives 0 for a bad index, a column that is not an integer or a NULL, so 0 alone does not prove
// that a value came back.
qint64 TFbStatement::returnedInteger(int i) const {
    if (i < 0 || i >= out_->sqld || outParams_[size_t(i)].type != SQL_INT64 || outParams_[size_t(i)].null)
        return 0;
    ISC_INT64 v = 0;
    std::memcpy(&v, out_->sqlvar[i].sqldata, sizeof v);
    return qint64(v);
}

void TFbStatement::closeCursor() {
    if (!cursorOpen_)
        return;
    ISC_STATUS_ARRAY status;
    isc_dsql_free_statement(status, &stmt_, DSQL_close);
    cursorOpen_ = false;
}

void TFbStatement::open() {
    // A cursor left from an earlier run is closed first, so the statement can be opened again with
    // new parameters before its rows were read to the end.
    closeCursor();
    ISC_STATUS_ARRAY status;
    isc_dsql_execute(status, tr_.handle(), &stmt_, kDialect, in_->sqld > 0 ? in_.get() : nullptr);
    TFbError::check(status, QStringLiteral("baza danych odrzuciła polecenie"));
    cursorOpen_ = true;
}

bool TFbStatement::fetch() {
    if (!cursorOpen_)
        return false;
    ISC_STATUS_ARRAY status;
    const ISC_STATUS rc = isc_dsql_fetch(status, &stmt_, kDialect, out_.get());
    // The client returns 100 after the last row. Closing the cursor here makes further calls
    // return false without asking the engine.
    if (rc == 100) {
        closeCursor();
        return false;
    }
    TFbError::check(status, QStringLiteral("nie można odczytać wiersza"));
    return true;
}

// Type 0 accepts a column of any type; otherwise the type must match the one describe() chose, not
// the one declared in the table.
const XSQLVAR &TFbStatement::column(int c, short type) const {
    if (c < 0 || c >= columnCount())
        throw TFbError(QStringLiteral("brak kolumny %1").arg(c + 1));
    if (type != 0 && outParams_[size_t(c)].type != type)
        throw TFbError(QStringLiteral("kolumna %1 ma inny typ").arg(c + 1));
    return out_->sqlvar[c];
}

bool TFbStatement::isNull(int c) const {
    column(c, 0);
    return outParams_[size_t(c)].null != 0;
}

// The view points into the output buffer, so the next fetch() overwrites it; copy the bytes to
// keep them longer.
std::string_view TFbStatement::text(int c) const {
    const XSQLVAR &v = column(c, SQL_VARYING);
    if (outParams_[size_t(c)].null)
        return {};
    short length = 0;
    std::memcpy(&length, v.sqldata, sizeof length);
    return {v.sqldata + sizeof length, size_t(std::max<short>(length, 0))};
}

std::string TFbStatement::blob(int c) const {
    const XSQLVAR &v = column(c, SQL_BLOB);
    if (outParams_[size_t(c)].null)
        return {};
    ISC_QUAD id;
    std::memcpy(&id, v.sqldata, sizeof id);
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = 0;
    isc_open_blob2(status, tr_.database(), tr_.handle(), &blob, &id, 0, nullptr);
    TFbError::check(status, QStringLiteral("nie można otworzyć obiektu BLOB"));
    // Closed on every way out.
    struct Close {
        // The closing call has a status array of its own, apart from the one used for reading.
        isc_blob_handle &h;
        ~Close() {
            ISC_STATUS_ARRAY s;
            isc_close_blob(s, &h);
        }
    } close{blob};
    std::string out;
    char buffer[32768];
    for (;;) {
        unsigned short got = 0;
        const ISC_STATUS rc = isc_get_segment(status, &blob, &got, sizeof buffer, buffer);
        if (rc == isc_segstr_eof)
            break;
        // isc_segment is no failure: the segment was longer than the buffer, and the next call
        // returns its remainder.
        if (rc != 0 && rc != isc_segment)
            TFbError::check(status, QStringLiteral("nie można odczytać obiektu BLOB"));
        out.append(buffer, got);
    }
    return out;
}

// NULL also gives 0; isNull() tells the two apart.
qint64 TFbStatement::units(int c) const {
    const XSQLVAR &v = column(c, SQL_INT64);
    if (outParams_[size_t(c)].null)
        return 0;
    ISC_INT64 n = 0;
    std::memcpy(&n, v.sqldata, sizeof n);
    return qint64(n);
}

int TFbStatement::columnScale(int c) const {
    return -column(c, 0).sqlscale;
}

bool TFbStatement::date(int c, int *year, int *month, int *day) const {
    const XSQLVAR &v = column(c, 0);
    const short type = outParams_[size_t(c)].type;
    std::tm t{};
    if (type == SQL_TYPE_DATE)
        isc_decode_sql_date(reinterpret_cast<const ISC_DATE *>(v.sqldata), &t);
    else if (type == SQL_TIMESTAMP)
        isc_decode_timestamp(reinterpret_cast<const ISC_TIMESTAMP *>(v.sqldata), &t);
    else
        return false;
    *year = t.tm_year + 1900;
    *month = t.tm_mon + 1;
    *day = t.tm_mday;
    return true;
}
