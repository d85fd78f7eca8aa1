/*
 * Reads the columns of one table from the Firebird system tables and answers questions from that
 * snapshot. read runs a single query and sorts each field type into a kind; the Column methods
 * work from that kind with the length and scale and do not go back to the database. Amounts are
 * the special case: they are stored as scaled integers, sent as whole units and selected as text,
 * so their decimals stay exact.
 */
#include "documents/TableColumns.h"

#include "documents/DocumentError.h"

#include <QSqlQuery>
#include <QVariant>

namespace {
// RDB$FIELD_TYPE codes.
constexpr int kSmallint = 7;
constexpr int kInteger = 8;
constexpr int kBigint = 16;
constexpr int kChar = 14;
constexpr int kVarchar = 37;
constexpr int kDate = 12;
constexpr int kTimestamp = 35;
constexpr int kFloat = 10;
constexpr int kDouble = 27;
} // namespace

QString TTableColumns::Column::paramType() const {
    switch (kind) {
    case Kind::Integer:
        return QStringLiteral("BIGINT");
    case Kind::Amount:
        return QStringLiteral("BIGINT");
    case Kind::Date:
        return QStringLiteral("DATE");
    case Kind::Timestamp:
        return QStringLiteral("TIMESTAMP");
    case Kind::Real:
    case Kind::Text:
        break;
    }
    // Real and Text both travel as text. Without a known length the parameter takes 32765 / 4 =
    // 8191 characters, four bytes being the most one UTF8 character needs.
    return QStringLiteral("VARCHAR(%1) CHARACTER SET UTF8").arg(length > 0 ? length : 32765 / 4);
}

// Must agree with paramType: a text column of 40 characters takes 40 * 4 + 2 + 2 = 164 bytes, a
// date 4 + 2 = 6.
int TTableColumns::Column::paramBytes() const {
    switch (kind) {
    case Kind::Integer:
    case Kind::Amount:
    case Kind::Timestamp:
        return 8 + 2;
    case Kind::Date:
        return 4 + 2;
    case Kind::Real:
    case Kind::Text:
        break;
    }
    return (length > 0 ? length : 32765 / 4) * 4 + 2 + 2; // UTF8: four bytes a character, length, null flag
}

// With scale 2 and param p the result is :p*0.01, so 12345 units become 123.45.
QString TTableColumns::Column::valueExpression(const QString &param) const {
    // Whole units times an exact 10^-scale give an exact NUMERIC of the
    // column's scale: no binary fraction on the way.
    if (kind == Kind::Amount && scale > 0)
        return QLatin1Char(':') + param + QStringLiteral("*0.") + QString(scale - 1, QLatin1Char('0')) +
               QLatin1Char('1');
    return QLatin1Char(':') + param;
}

QString TTableColumns::Column::selectExpression() const {
    const QString id =
        QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    if (kind == Kind::Amount || kind == Kind::Real)
        return QStringLiteral("CAST(%1 AS VARCHAR(32)) AS %1").arg(id);
    return id;
}

TTableColumns TTableColumns::read(const QSqlDatabase &db, const QString &table) {
    TTableColumns result;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
        "SELECT TRIM(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE, COALESCE(f.RDB$FIELD_SCALE, 0), "
        "COALESCE(f.RDB$CHARACTER_LENGTH, 0), COALESCE(rf.RDB$NULL_FLAG, f.RDB$NULL_FLAG, 0) "
        "FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
        "WHERE rf.RDB$RELATION_NAME = ? ORDER BY rf.RDB$FIELD_POSITION"));
    q.addBindValue(table.toUpper());
    // A failed query gives the same empty result as a missing table; isEmpty does not tell them
    // apart.
    if (!q.exec())
        return result;
    while (q.next()) {
        Column c;
        c.name = q.value(0).toString().trimmed();
        const int type = q.value(1).toInt();
        // The system tables give decimals as a negative scale: -2 becomes 2 here.
        c.scale = -q.value(2).toInt();
        c.length = q.value(3).toInt();
        c.required = q.value(4).toInt() != 0;
        // NUMERIC and DECIMAL columns are kept as scaled integers, so the positive scale has to be
        // tested before the plain integer case.
        if (type == kVarchar || type == kChar)
            c.kind = Kind::Text;
        else if (type == kDate)
            c.kind = Kind::Date;
        else if (type == kTimestamp)
            c.kind = Kind::Timestamp;
        else if ((type == kSmallint || type == kInteger || type == kBigint) && c.scale > 0)
            c.kind = Kind::Amount;
        else if (type == kSmallint || type == kInteger || type == kBigint)
            c.kind = Kind::Integer;
        else if (type == kFloat || type == kDouble)
            c.kind = Kind::Real;
        else
            c.kind = Kind::Text;
        c.maxInteger = type == kSmallint ? INT16_MAX : type == kInteger ? INT32_MAX : INT64_MAX;
        result.columns_.append(c);
    }
    return result;
}

int TTableColumns::indexOf(const QString &name) const {
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

qsizetype TTableColumns::charCount(const QString &s) {
    qsizetype n = s.size();
    // A character outside the basic plane is a surrogate pair: size() counts 2, and dropping the
    // low half leaves 1.
    for (QChar c : s)
        if (c.isLowSurrogate())
            --n;
    return n;
}

void TTableColumns::checkLength(const QString &column, const QString &value, const QString &field) const {
    const int i = indexOf(column);
    if (i < 0)
        return;
    const Column &c = columns_.at(i);
    // UTF-16 units are never fewer than characters, so a value that fits by size() needs no count.
    if (c.kind != Kind::Text || c.length <= 0 || value.size() <= c.length)
        return;
    const qsizetype n = charCount(value);
    if (n > c.length)
        throw TDocumentError(QStringLiteral("pole %1 ma %2 znaków, a kolumna %3 przyjmuje najwyżej %4")
                                 .arg(field)
                                 .arg(n)
                                 .arg(c.name)
                                 .arg(c.length),
                             true);
}
