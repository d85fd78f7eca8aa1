/*
 * Reads the companies and their documents over one database connection, and deletes a company
 * inside a transaction. Each method runs its own query on db_, and a statement the database
 * refuses leaves as TError through refused(), so a caller can tell an empty answer from a failure.
 * DeleteCompany() collects its outcome first, ends the transaction and only then returns or
 * throws.
 */
#include "companies/FirmyDB.h"

#include "common/Error.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <optional>

namespace {
[[noreturn]] void refused(const QSqlError &e) {
    throw TError(e.text());
}
} // namespace

int TFirmyDB::FirstDocument(int idFirma) {
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(
        QStringLiteral("SELECT FIRST 1 ID AS IDDOK FROM JPKDOKUMENTY WHERE ID_FIRMA = :id ORDER BY ID"));
    q.bindValue(QStringLiteral(":id"), idFirma);
    if (!q.exec())
        refused(q.lastError());
    return q.next() ? q.value(0).toInt() : 0;
}

// The statement must hold an :id placeholder and give its number in the first column. A bare COUNT
// yields a row even when nothing matches, so a missing row counts as a failure here.
int TFirmyDB::count(const QString &sql, int idFirma) {
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(sql);
    q.bindValue(QStringLiteral(":id"), idFirma);
    if (!q.exec() || !q.next())
        refused(q.lastError());
    return q.value(0).toInt();
}

int TFirmyDB::SentDocuments(int idFirma) {
    return count(QStringLiteral("SELECT COUNT(REF_WYSYLKI) AS ILE FROM JPKDOKUMENTY"
                                " WHERE REF_WYSYLKI IS NOT NULL AND ID_FIRMA = :id"),
                 idFirma);
}

int TFirmyDB::Documents(int idFirma) {
    return count(QStringLiteral("SELECT COUNT(ID_FIRMA) AS ILE FROM JPKDOKUMENTY WHERE ID_FIRMA = :id"),
                 idFirma);
}

TFirmyDB::TDeleteResult TFirmyDB::DeleteCompany(int idFirma) {
    if (!db_.transaction())
        refused(db_.lastError());
    // Kept instead of thrown on the spot, so that the rollback below runs before the exception
    // leaves.
    std::optional<QSqlError> failure;
    TDeleteResult result = drNotFound;
    {
        // The check and the deletion share the transaction, so a document
        // sent in between still stops it.
        QSqlQuery q(db_);
        q.prepare(QStringLiteral(
            "SELECT COUNT(*) FROM JPKDOKUMENTY WHERE REF_WYSYLKI IS NOT NULL AND ID_FIRMA = :id"));
        q.bindValue(QStringLiteral(":id"), idFirma);
        if (!q.exec() || !q.next()) {
            failure = q.lastError();
        } else if (q.value(0).toInt() > 0) {
            result = drHasSent;
        } else {
            QSqlQuery d(db_);
            d.prepare(QStringLiteral("DELETE FROM JPKFIRMY WHERE ID = :id"));
            d.bindValue(QStringLiteral(":id"), idFirma);
            if (!d.exec())
                failure = d.lastError();
            else
                result = d.numRowsAffected() > 0 ? drDeleted : drNotFound;
        }
    }
    // Only a real deletion is committed. A sent document, an unknown key, a failed statement and a
    // failed commit all go on to the rollback.
    if (!failure && result == drDeleted) {
        if (db_.commit())
            return result;
        failure = db_.lastError();
    }
    db_.rollback();
    if (failure)
        refused(*failure);
    return result;
}

QList<QPair<QString, int>> TFirmyDB::CompaniesWithDocuments() {
    QList<QPair<QString, int>> list;
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    // ORDER BY counts the selected columns: 2 is the short name, 1 the key. The pair is then
    // stored the other way round, name first.
    if (!q.exec(QStringLiteral("SELECT DISTINCT F_ID, F_NAZWA_SKR FROM JPK_V_DOKUMENTY"
                               " WHERE F_ID IS NOT NULL ORDER BY 2, 1")))
        refused(q.lastError());
    while (q.next())
        list.append({q.value(1).toString(), q.value(0).toInt()});
    return list;
}

QStringList TFirmyDB::NipsWithDocuments() {
    QStringList list;
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!q.exec(
            QStringLiteral("SELECT DISTINCT F_NIP FROM JPK_V_DOKUMENTY WHERE F_NIP IS NOT NULL ORDER BY 1")))
        refused(q.lastError());
    while (q.next())
        list.append(q.value(0).toString());
    return list;
}
