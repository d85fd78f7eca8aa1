/*
 * Writes the tick of one or many documents; setMark() passes its id to setMarks() as a list of
 * one.
 */
#include "store/DocumentMarks.h"

#include "store/DbConflict.h"

#include <QSqlQuery>

bool TDocumentMarks::setMarks(QSqlDatabase db, const QList<int> &ids, bool marked, QString *error) {
    QSqlError failure;
    const bool ok = TDbConflict::retry(
        db,
        [&](QSqlError *e) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("UPDATE JPKDOKUMENTY SET CZY_ZAZNACZONO = ? WHERE ID = ?"));
            // The ids share one transaction: a failure at the third rolls back the first two, and
            // a retry starts again from the first id.
            for (int id : ids) {
                q.addBindValue(marked ? 1 : 0);
                q.addBindValue(id);
                if (!q.exec()) {
                    *e = q.lastError();
                    return false;
                }
            }
            return true;
        },
        &failure);
    if (!ok && error)
        *error = failure.text();
    return ok;
}

bool TDocumentMarks::setMark(QSqlDatabase db, int id, bool marked, QString *error) {
    return setMarks(db, {id}, marked, error);
}
