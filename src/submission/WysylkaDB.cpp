/*
 * Marks and deletes documents of the send list and reads their stored HTML. Marking goes through
 * TDbConflict::retry, so its statements may run more than once, while deletion runs in one
 * transaction that takes the whole list or nothing. These methods clear error_ at the start and
 * leave the database's text in it on failure; the HTML readers return an empty string instead and
 * do not touch it.
 */
#include "submission/WysylkaDB.h"

#include "store/DbConflict.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

// The marking commands for sent or unsent documents first clear every mark, so the marks end up on
// exactly that group. The matching unmarking commands need one statement and leave the other
// group's marks alone.
QStringList TWysylkaDB::MarkStatements(TMark command) {
    const QString all0 = QStringLiteral("Update jpkDokumenty set czy_zaznaczono = 0 ");
    switch (command) {
    case ZaznaczAll:
        return {QStringLiteral("Update jpkDokumenty set czy_zaznaczono = 1 ")};
    case ZaznaczNiewyslane:
        return {all0,
                QStringLiteral("Update jpkDokumenty set czy_zaznaczono = 1 Where data_wysylki is null ")};
    case ZaznaczWyslane:
        return {all0,
                QStringLiteral("Update jpkDokumenty set czy_zaznaczono = 1 Where data_wysylki is not null ")};
    case OdznaczAll:
        return {all0};
    case OdznaczNiewyslane:
        return {QStringLiteral("Update jpkDokumenty set czy_zaznaczono = 0  Where data_wysylki is null ")};
    case OdznaczWyslane:
        return {
            QStringLiteral("Update jpkDokumenty set czy_zaznaczono = 0  Where data_wysylki is not null ")};
    }
    return {};
}

// Another workstation marking at the same moment makes a statement wait and
// then fail; the command is run again and sees the other's marks.
bool TWysylkaDB::Mark(TMark command) {
    error_.clear();
    QSqlError failure;
    const bool ok = TDbConflict::retry(
        db_,
        [&](QSqlError *error) {
            // The statements set fixed values, so starting again from the first one gives the same
            // marks as a single run.
            for (const QString &sql : MarkStatements(command)) {
                QSqlQuery q(db_);
                if (!q.exec(sql)) {
                    *error = q.lastError();
                    return false;
                }
            }
            return true;
        },
        &failure);
    if (!ok)
        error_ = failure.text();
    return ok;
}

// The new value is computed inside the UPDATE, so no stale mark read earlier is written back. A
// null mark becomes 1 through the ELSE, and an id that matches no row still counts as success.
bool TWysylkaDB::ToggleMark(int id) {
    error_.clear();
    QSqlError failure;
    const bool ok = TDbConflict::retry(
        db_,
        [&](QSqlError *error) {
            QSqlQuery q(db_);
            q.prepare(QStringLiteral("UPDATE JPKDOKUMENTY SET CZY_ZAZNACZONO = CASE WHEN CZY_ZAZNACZONO = 1 "
                                     "THEN 0 ELSE 1 END WHERE ID = ?"));
            q.addBindValue(id);
            if (q.exec())
                return true;
            *error = q.lastError();
            return false;
        },
        &failure);
    if (!ok)
        error_ = failure.text();
    return ok;
}

// All or nothing: for ids 5, 6, 7 with 6 filed, the deletion of 5 is rolled back, 7 is not tried
// and drHasSent is returned with error_ empty. An empty list gives drDeleted.
TWysylkaDB::TDeleteResult TWysylkaDB::DeleteDocuments(const QList<int> &ids) {
    error_.clear();
    if (!db_.transaction()) {
        error_ = db_.lastError().text();
        return drFailed;
    }
    TDeleteResult result = drDeleted;
    for (const int id : ids) {
        // The condition stands in the deletion itself: a document filed in
        // the meantime is never taken. Its journal stays as history.
        QSqlQuery d(db_);
        // Only production attempts block the deletion, by code 120 or 200 or by the state
        // PRZYJETA; a document sent just to the test gateway can go.
        d.prepare(QStringLiteral(
            "DELETE FROM JPKDOKUMENTY WHERE ID = ? AND NOT EXISTS (SELECT 1 FROM JPK_WYSYLKI w WHERE "
            "w.ID_DOKUMENTU = JPKDOKUMENTY.ID AND w.CZY_TESTOWA = 0 AND (w.KOD IN (120, 200) OR w.STAN = "
            "'PRZYJETA'))"));
        d.addBindValue(id);
        if (!d.exec()) {
            error_ = d.lastError().text();
            result = drFailed;
            break;
        }
        if (d.numRowsAffected() > 0)
            continue;
        // No row deleted can mean a filed document or one that no longer exists; the count tells
        // them apart, and only a row still present stops the run.
        QSqlQuery s(db_);
        s.setForwardOnly(true);
        s.prepare(QStringLiteral("SELECT COUNT(*) FROM JPKDOKUMENTY WHERE ID = ?"));
        s.addBindValue(id);
        if (!s.exec() || !s.next()) {
            error_ = s.lastError().text();
            result = drFailed;
            break;
        }
        if (s.value(0).toInt() > 0) {
            result = drHasSent;
            break;
        }
        // Gone already (another workstation): nothing to do.
    }
    if (result == drDeleted && db_.commit())
        return drDeleted;
    // The deletions went through but the commit failed. The error text is taken before the
    // rollback, which could replace it.
    if (result == drDeleted) {
        error_ = db_.lastError().text();
        result = drFailed;
    }
    db_.rollback();
    return result;
}

QString TWysylkaDB::StyleHtml() {
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("SELECT HTML FROM JPK_STYLE_HTML WHERE ID = 1")) && q.next())
        return q.value(0).toString();
    return QString();
}

// A table name cannot be bound as a parameter, so it is chosen from three fixed literals, and the
// id alone is bound. A failed query and a missing row both give an empty string.
QString TWysylkaDB::FragmentHtml(TFragment fragment, int id) {
    const char *table = fragment == fgNaglowek ? "JPK_NAGLOWKI_HTML"
                        : fragment == fgSumy   ? "JPK_SUMY_HTML"
                                               : "JPK_VAT7_HTML";
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT HTML FROM %1 WHERE ID_DOKUMENTU = ?").arg(QLatin1String(table)));
    q.addBindValue(id);
    if (q.exec() && q.next())
        return q.value(0).toString();
    return QString();
}
