/*
 * Reads stored documents back: the list and single entries, the rows of a table, and the HTML
 * pieces. Queries run forward-only on the connection given to the constructor. Most failures leave
 * their text in lastError_ and are signalled by false, -1 or nullopt, so a caller should read that
 * text right after the failed call. Table and column names that come in as parameters are looked
 * up through TTableColumns before they are put into SQL, because identifiers cannot be bound as
 * values.
 */
#include "documents/DocumentQueries.h"

#include "documents/TableColumns.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
// A name the system tables gave, as an SQL identifier.
QString quoted(const QString &name) {
    // Inner quotes are doubled, so A"B becomes "A""B". Quoted names are case-sensitive in
    // Firebird, which is why callers pass the table name in upper case.
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}
} // namespace

TDocumentQueries::TDocumentQueries(const QSqlDatabase &db) : db_(db) {}

bool TDocumentQueries::fail(const QSqlQuery &q) {
    lastError_ = q.lastError().text();
    return false;
}

namespace {
// entryOf reads these columns by position, so a change of order or number here must be repeated
// there.
const QString EntryColumns = QStringLiteral("SELECT D_ID, F_NIP, F_NAZWA_SKR, D_OKRES_OD, D_OKRES_DO, "
                                            "D_DATA_UTWORZENIA, D_DATA_WYSYLKI, D_REF_WYSYLKI, D_STATUS_STR "
                                            "FROM JPK_V_DOKUMENTY");

TDocumentEntry entryOf(const QSqlQuery &q) {
    TDocumentEntry e;
    e.id = q.value(0).toInt();
    e.nip = q.value(1).toString().trimmed();
    e.company = q.value(2).toString().trimmed();
    e.from = q.value(3).toDate();
    e.to = q.value(4).toDate();
    e.created = q.value(5).toDateTime();
    e.sent = q.value(6).toDateTime();
    e.reference = q.value(7).toString().trimmed();
    e.status = q.value(8).toString().trimmed();
    return e;
}
} // namespace

bool TDocumentQueries::documents(QList<TDocumentEntry> &out) {
    out.clear();
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!q.exec(EntryColumns + QStringLiteral(" ORDER BY D_ID")))
        return fail(q);
    while (q.next())
        out << entryOf(q);
    return true;
}

// Gives nullopt both for a failed query and for an unknown key; lastError_ tells which.
std::optional<TDocumentEntry> TDocumentQueries::document(int idDoc) {
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(EntryColumns + QStringLiteral(" WHERE D_ID = ?"));
    q.addBindValue(idDoc);
    if (!q.exec()) {
        fail(q);
        return std::nullopt;
    }
    if (!q.next()) {
        lastError_ = QStringLiteral("brak dokumentu nr %1").arg(idDoc);
        return std::nullopt;
    }
    return entryOf(q);
}

std::optional<bool> TDocumentQueries::exists(int idDoc) {
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM JPKDOKUMENTY WHERE ID = ?"));
    q.addBindValue(idDoc);
    // COUNT returns a row even when nothing matches, so a missing row is a failure and not a "no".
    if (!q.exec() || !q.next()) {
        fail(q);
        return std::nullopt;
    }
    return q.value(0).toInt() > 0;
}

// Returns -1 on failure, since 0 is a valid count for a document without rows.
int TDocumentQueries::rowCount(const QString &table, int idDoc) {
    const TTableColumns cols = TTableColumns::read(db_, table);
    if (cols.isEmpty()) {
        lastError_ = QStringLiteral("brak tabeli %1").arg(table);
        return -1;
    }
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID_DOKUMENTU = ?").arg(quoted(table.toUpper())));
    q.addBindValue(idDoc);
    if (!q.exec() || !q.next()) {
        fail(q);
        return -1;
    }
    return q.value(0).toInt();
}

bool TDocumentQueries::rows(const QString &table, const QString &lpColumn, int idDoc, QSqlQuery &query) {
    const TTableColumns cols = TTableColumns::read(db_, table);
    const int lp = cols.indexOf(lpColumn);
    if (cols.isEmpty() || lp < 0) {
        lastError_ = QStringLiteral("brak tabeli %1 lub kolumny %2").arg(table, lpColumn);
        return false;
    }
    QStringList select;
    // The selected values follow the order of the table's columns, so a caller can match them to
    // TTableColumns by index.
    for (const TTableColumns::Column &c : cols)
        select << c.selectExpression();
    query = QSqlQuery(db_);
    query.setForwardOnly(true);
    // RDB$DB_KEY settles the order of rows that share the same number in the sort column.
    query.prepare(
        QStringLiteral("SELECT %1 FROM %2 WHERE ID_DOKUMENTU = ? ORDER BY %3, RDB$DB_KEY")
            .arg(select.join(QStringLiteral(", ")), quoted(table.toUpper()), quoted(cols.at(lp).name)));
    query.addBindValue(idDoc);
    return query.exec() || fail(query);
}

std::optional<QString> TDocumentQueries::fragment(Fragment kind, int idDoc) {
    const QString table = kind == Fragment::Head   ? QStringLiteral("JPK_NAGLOWKI_HTML")
                          : kind == Fragment::Sums ? QStringLiteral("JPK_SUMY_HTML")
                                                   : QStringLiteral("JPK_VAT7_HTML");
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT HTML FROM %1 WHERE ID_DOKUMENTU = ?").arg(table));
    q.addBindValue(idDoc);
    if (!q.exec()) {
        fail(q);
        return std::nullopt;
    }
    // A document without a stored fragment gives an empty string, while nullopt is kept for a
    // failed query.
    return q.next() ? q.value(0).toString() : QString();
}

// A failed query and a missing row both give an empty string, and lastError_ is left as it was.
QString TDocumentQueries::style() {
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("SELECT HTML FROM JPK_STYLE_HTML WHERE ID = 1")) && q.next())
        return q.value(0).toString();
    return QString();
}
