/*
 * Reads and updates the submission columns of JPKDOKUMENTY and stores and finds the UPO receipts.
 * Document lookups return a plain record whose found flag marks a missing row, while a failed
 * statement throws TError through run. Reference numbers are cut to the same length when written
 * and when searched for, which keeps an overlong one findable. Receipts are sought in the journal
 * table first and in JPK_UPO second.
 */
#include "submission/SubmissionStore.h"

#include "common/Error.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <stdexcept>

namespace {

// Room in the columns; longer values are cut rather than refused.
constexpr int kReferenceLength = 50;
constexpr int kStatusLength = 50;

[[noreturn]] void fail(const QSqlQuery &q) {
    throw TError(q.lastError().text());
}

void run(QSqlQuery &q) {
    if (!q.exec())
        fail(q);
}

// The column order is fixed by the indexes in readDocument. The left join keeps a document whose
// company row is missing; its companyName is then empty. The trailing blank lets callers append a
// WHERE clause.
const char *const kSelectDocument =
    "SELECT D.ID, D.REF_WYSYLKI, D.CZY_TESTOWA, D.DATA_WYSYLKI, D.STATUS_UPO, "
    "F.NAZWA_SKR FROM JPKDOKUMENTY D LEFT JOIN JPKFIRMY F ON F.ID = D.ID_FIRMA ";

TSubmissionStore::Document readDocument(QSqlQuery &q) {
    TSubmissionStore::Document d;
    if (!q.next())
        return d;
    d.found = true;
    d.id = q.value(0).toInt();
    d.reference = q.value(1).toString().trimmed();
    d.test = q.value(2).toInt() == 1;
    d.sentAt = q.value(3).toDateTime();
    d.statusUpo = q.value(4).toString();
    d.companyName = q.value(5).toString();
    return d;
}

} // namespace

TSubmissionStore::TSubmissionStore(QSqlDatabase db) : db_(std::move(db)) {}

TSubmissionStore::Document TSubmissionStore::Load(int id) const {
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(QLatin1String(kSelectDocument) + QStringLiteral("WHERE D.ID = ?"));
    q.addBindValue(id);
    run(q);
    return readDocument(q);
}

// When several documents carry the same reference, the one with the lowest id is returned.
TSubmissionStore::Document TSubmissionStore::FindByReference(const QString &reference) const {
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(QLatin1String(kSelectDocument) + QStringLiteral("WHERE D.REF_WYSYLKI = ? ORDER BY D.ID"));
    q.addBindValue(reference.left(kReferenceLength));
    run(q);
    return readDocument(q);
}

void TSubmissionStore::SaveSent(int id, const QString &reference, const QDateTime &when, bool test) {
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("UPDATE JPKDOKUMENTY SET STATUS_UPO = ?, REF_WYSYLKI = ?, DATA_WYSYLKI = ?, "
                             "CZY_TESTOWA = ? WHERE ID = ?"));
    q.addBindValue(QString(QLatin1String("")));
    q.addBindValue(reference.left(kReferenceLength));
    q.addBindValue(when);
    q.addBindValue(test ? 1 : 0);
    q.addBindValue(id);
    run(q);
}

void TSubmissionStore::SaveUpoCode(int id, const QString &code) {
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("UPDATE JPKDOKUMENTY SET STATUS_UPO = ? WHERE ID = ?"));
    // An empty code is stored as NULL, typed as a string for the driver.
    q.addBindValue(code.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                  : QVariant(code.left(kStatusLength)));
    q.addBindValue(id);
    run(q);
}

// The first receipt stored for a document and reference stays: a repeated call finds the row and
// returns without writing.
void TSubmissionStore::SaveUpo(int id, const QString &reference, const QByteArray &upo) {
    const QString ref = reference.left(kReferenceLength);
    QSqlQuery exists(db_);
    exists.setForwardOnly(true);
    exists.prepare(QStringLiteral("SELECT COUNT(*) FROM JPK_UPO WHERE ID_DOKUMENTU = ? AND NR_REF = ?"));
    exists.addBindValue(id);
    exists.addBindValue(ref);
    run(exists);
    if (exists.next() && exists.value(0).toInt() > 0)
        return;
    // Ends the count query on this connection before the insert starts.
    exists.finish();
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("INSERT INTO JPK_UPO (ID_DOKUMENTU, NR_REF, UPO, DATA_POBRANIA) VALUES (?, ?, "
                             "?, CURRENT_TIMESTAMP)"));
    q.addBindValue(id);
    q.addBindValue(ref);
    q.addBindValue(upo);
    run(q);
}

// With an empty reference the document's own current one is used. The result is an empty array
// when neither table has a receipt.
QByteArray TSubmissionStore::LoadUpo(int id, const QString &reference) const {
    QString ref = reference;
    if (ref.isEmpty())
        ref = Load(id).reference;
    // The journal keeps the checked receipts; older ones stayed beside it.
    QSqlQuery j(db_);
    j.setForwardOnly(true);
    // The newest accepted attempt wins when several carry the reference.
    j.prepare(QStringLiteral("SELECT UPO FROM JPK_WYSYLKI WHERE ID_DOKUMENTU = ? AND NR_REF = ? AND STAN = "
                             "'PRZYJETA' AND UPO IS NOT NULL ORDER BY ID DESC ROWS 1"));
    j.addBindValue(id);
    j.addBindValue(ref.left(kReferenceLength));
    run(j);
    if (j.next())
        return j.value(0).toByteArray();
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT UPO FROM JPK_UPO WHERE ID_DOKUMENTU = ? AND NR_REF = ?"));
    q.addBindValue(id);
    q.addBindValue(ref.left(kReferenceLength));
    run(q);
    return q.next() ? q.value(0).toByteArray() : QByteArray();
}
