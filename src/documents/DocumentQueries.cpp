/*
 * Reads stored documents for lists, row views and rebuilding. Most methods run one forward-only
 * query on db_ and report a refusal through their return value, leaving the reason in lastError_.
 * That text is not cleared by a later success, so it means something only right after a failure.
 * The two export methods throw instead, and exportRows works in the caller's transaction, not on
 * db_. Table and column names are placed in the SQL text, while the document's number is bound as
 * a parameter.
 */
#include "documents/DocumentQueries.h"

#include "common/Error.h"
#include "documents/TableColumns.h"
#include "store/FbStatement.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <stdexcept>

namespace {
// A name the system tables gave, as an SQL identifier.
QString quoted(const QString &name) {
    // A quote inside the name is doubled, so A"B becomes "A""B". The copy is needed because
    // replace changes the string it is called on.
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}
} // namespace

TDocumentQueries::TDocumentQueries(const QSqlDatabase &db) : db_(db) {}

// Always returns false, so a caller can record the error and return in one statement.
bool TDocumentQueries::fail(const QSqlQuery &q) {
    lastError_ = q.lastError().text();
    return false;
}

namespace {
// The name the document was stored with, not the company's latest.
const QString EntryColumns = QStringLiteral("SELECT D_ID, F_NIP, D_NAZWA_PODMIOTU, D_OKRES_OD, D_OKRES_DO, "
                                            "D_DATA_UTWORZENIA, D_DATA_WYSYLKI, D_REF_WYSYLKI, D_STATUS_STR "
                                            "FROM JPK_V_DOKUMENTY");

// Columns are read by position, so the numbers must follow the order in EntryColumns: 2 is
// D_NAZWA_PODMIOTU, 6 is D_DATA_WYSYLKI. A column inserted in the middle there shifts all that
// come after it.
TDocumentEntry entryOf(const QSqlQuery &q) {
    TDocumentEntry e;
    e.id = q.value(0).toInt();
    e.nip = q.value(1).toString().trimmed();
    e.company = q.value(2).toString().trimmed();
    e.from = q.value(3).toDate();
    e.to = q.value(4).toDate();
    e.created = q.value(5).toDateTime();
    // A NULL in the database turns into a null QDateTime, which is how an unsent document is told.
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

std::optional<TDocumentEntry> TDocumentQueries::document(int idDoc) {
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(EntryColumns + QStringLiteral(" WHERE D_ID = ?"));
    q.addBindValue(idDoc);
    if (!q.exec()) {
        fail(q);
        return std::nullopt;
    }
    // No row is not a database error, so q has no message to give and the text is made here.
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
    // COUNT(*) gives a row even when nothing matches. A failing next is therefore an error and not
    // a missing document, which comes out as the count 0.
    if (!q.exec() || !q.next()) {
        fail(q);
        return std::nullopt;
    }
    return q.value(0).toInt() > 0;
}

int TDocumentQueries::rowCount(const QString &table, int idDoc) {
    const TTableColumns cols = TTableColumns::read(db_, table);
    // A table without known columns is turned down before its name gets into a statement.
    if (cols.isEmpty()) {
        lastError_ = QStringLiteral("brak tabeli %1").arg(table);
        return -1;
    }
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    // Firebird stores unquoted names in upper case and compares quoted ones exactly, hence toUpper
    // before quoting.
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID_DOKUMENTU = ?").arg(quoted(table.toUpper())));
    q.addBindValue(idDoc);
    if (!q.exec() || !q.next()) {
        fail(q);
        return -1;
    }
    return q.value(0).toInt();
}

// The caller's query object is replaced, and on success it stands before the first row, so the
// caller begins with next.
bool TDocumentQueries::rows(const QString &table, const QString &lpColumn, int idDoc, QSqlQuery &query) {
    const TTableColumns cols = TTableColumns::read(db_, table);
    const int lp = cols.indexOf(lpColumn);
    if (cols.isEmpty() || lp < 0) {
        lastError_ = QStringLiteral("brak tabeli %1 lub kolumny %2").arg(table, lpColumn);
        return false;
    }
    QStringList select;
    for (const TTableColumns::Column &c : cols)
        select << c.selectExpression();
    query = QSqlQuery(db_);
    query.setForwardOnly(true);
    // RDB$DB_KEY reflects where the record lies, which settles the order of rows with equal
    // numbers. The three texts are put in by a single arg call, so a percent sign within one of
    // them is not taken for a placeholder.
    query.prepare(
        QStringLiteral("SELECT %1 FROM %2 WHERE ID_DOKUMENTU = ? ORDER BY %3, RDB$DB_KEY")
            .arg(select.join(QStringLiteral(", ")), quoted(table.toUpper()), quoted(cols.at(lp).name)));
    query.addBindValue(idDoc);
    // fail returns false, so the whole expression is false exactly when exec fails.
    return query.exec() || fail(query);
}

std::optional<QSqlRecord> TDocumentQueries::exportHeader(int idDoc) {
    // The subject data the document was stored with; the company row may
    // have changed since.
    QSqlQuery h(db_);
    h.setForwardOnly(true);
    // The form writers look these columns up by name. One that is dropped or renamed here reads as
    // empty there, with no error. The inner join gives no row unless both the header row and the
    // document exist.
    h.prepare(QStringLiteral(
        "SELECT n.KODFORMULARZA, n.WERSJASCHEMY, n.KODSYSTEMOWY, n.WARIANTFORMULARZA, n.CELZLOZENIA, "
        "n.DATAWYTWORZENIAJPK, d.DATA_UTWORZENIA, CAST(d.OKRES_OD AS DATE) AS DATAOD, CAST(d.OKRES_DO AS "
        "DATE) "
        "AS DATADO, n.DOMYSLNYKODWALUTY, n.KODURZEDU, n.NAZWASYSTEMU, n.NIP, n.PELNANAZWA, n.REGON, "
        "n.KODKRAJU, n.WOJEWODZTWO, n.POWIAT, n.GMINA, n.ULICA, n.NRDOMU, n.NRLOKALU, n.MIEJSCOWOSC, "
        "n.KODPOCZTOWY, n.POCZTA, n.EMAIL, n.ROK, n.MIESIAC, n.IMIEPIERWSZE, n.NAZWISKO, n.DATAURODZENIA, "
        "n.TELEFON, n.OSOBAFIZYCZNA, n.EWIDENCJA FROM JPK_NAGLOWKI n JOIN JPKDOKUMENTY d ON d.ID = "
        "n.ID_DOKUMENTU "
        "WHERE n.ID_DOKUMENTU = ?"));
    h.addBindValue(idDoc);
    if (!h.exec())
        throw TError(QStringLiteral("Nie można odczytać nagłówka dokumentu: %1")
                         .arg(h.lastError().text())
                         .toStdString());
    if (!h.next())
        return std::nullopt;
    return h.record();
}

// table, lpColumn and the entries of select go into the SQL as they stand, so they must be ready
// for use there. The statement returned reads through tr, which has to stay active until the last
// row is fetched.
std::unique_ptr<TFbStatement> TDocumentQueries::exportRows(TFbTransaction &tr, const QString &table,
                                                           const QString &lpColumn, const QStringList &select,
                                                           int idDoc) {
    // Registers are nearly always stored in Lp order already: one pass
    // inside the engine says so, and then the rows are read as they lie,
    // with nothing sorted. Otherwise the engine sorts them, by Lp and then
    // by their place.
    bool inOrder = false;
    {
        // Compares each number with the one before it and stops at the first drop: 1, 2, 2, 3
        // leaves S at 1, while 1, 3, 2 sets it to 0 at the last row. No rows at all also gives 1.
        // The braces end this statement before the rows are opened.
        TFbStatement check(tr,
                           QStringLiteral("EXECUTE BLOCK (D INTEGER = ?) RETURNS (S SMALLINT) AS "
                                          "DECLARE L BIGINT; DECLARE P BIGINT; BEGIN S = 1; "
                                          "FOR SELECT %1 FROM %2 WHERE ID_DOKUMENTU = :D INTO :L DO BEGIN "
                                          "IF (P IS NOT NULL AND L < P) THEN BEGIN S = 0; LEAVE; END "
                                          "P = L; END SUSPEND; END")
                               .arg(lpColumn, table));
        check.setUnits(0, idDoc);
        check.open();
        // Without a clear answer inOrder stays false, and the sorted query gives the right order
        // in either case.
        inOrder = check.fetch() && !check.isNull(0) && check.units(0) == 1;
    }
    const QString columns = select.join(QStringLiteral(", "));
    // PLACE$ numbers the rows as they are read, before the outer sort, so two rows with the same
    // Lp keep their stored order.
    const QString sql =
        inOrder ? QStringLiteral("SELECT %1 FROM %2 WHERE ID_DOKUMENTU = ?").arg(columns, table)
                : QStringLiteral("SELECT %1 FROM (SELECT t.*, ROW_NUMBER() OVER () AS PLACE$ FROM %2 t "
                                 "WHERE t.ID_DOKUMENTU = ?) ORDER BY %3, PLACE$")
                      .arg(columns, table, lpColumn);
    auto rows = std::make_unique<TFbStatement>(tr, sql);
    rows->setUnits(0, idDoc);
    rows->open();
    return rows;
}

std::optional<QString> TDocumentQueries::fragment(Fragment kind, int idDoc) {
    // These names are constants chosen by kind, so they need no quoting.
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
    // An empty string means the query worked but found no fragment; nullopt is kept for a refusal.
    return q.next() ? q.value(0).toString() : QString();
}

// A refused query and a missing row both end in an empty string, and lastError_ is left as it was.
QString TDocumentQueries::style() {
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("SELECT HTML FROM JPK_STYLE_HTML WHERE ID = 1")) && q.next())
        return q.value(0).toString();
    return QString();
}
