/*
 * Reserves rows of JPKDOKUMENTY for one owner through conditional updates, so the database itself
 * decides who gets a document when two batches ask at once. Claiming and taking over add an id to
 * held_ after the update has really changed its row. Releasing clears the row and drops the id,
 * and the destructor releases whatever is left. A claim, release or takeover that fails leaves the
 * database's text in error_.
 */
#include "store/DocumentClaim.h"

#include "store/DbConflict.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSysInfo>
#include <QUuid>

// A generated owner joins up to 40 characters of the host name, the process id and 16 hex digits
// of a UUID with colons, so two batches in one process still differ.
TDocumentClaim::TDocumentClaim(QSqlDatabase db, QString owner)
    : db_(std::move(db)), owner_(std::move(owner)) {
    if (owner_.isEmpty())
        owner_ = QSysInfo::machineHostName().left(40) + QLatin1Char(':') +
                 QString::number(QCoreApplication::applicationPid()) + QLatin1Char(':') +
                 QUuid::createUuid().toString(QUuid::Id128).left(16);
}

TDocumentClaim::~TDocumentClaim() {
    releaseAll();
}

bool TDocumentClaim::claim(int id) {
    bool claimed = false;
    QSqlError failure;
    const bool ok = TDbConflict::retry(
        db_,
        [&](QSqlError *error) {
            QSqlQuery q(db_);
            // Test and write are one statement, so no other claim slips in between. Claiming again
            // as the same owner renews the time. A claim set at 10:00 by another owner can be
            // taken once 11:00 has passed.
            q.prepare(
                QStringLiteral("UPDATE JPKDOKUMENTY SET REZERWACJA = ?, REZERWACJA_OD = CURRENT_TIMESTAMP "
                               "WHERE ID = ? AND (REZERWACJA IS NULL OR REZERWACJA = ? OR REZERWACJA_OD < "
                               "DATEADD(-%1 MINUTE TO CURRENT_TIMESTAMP))")
                    .arg(kStaleMinutes));
            q.addBindValue(owner_);
            q.addBindValue(id);
            q.addBindValue(owner_);
            if (!q.exec()) {
                *error = q.lastError();
                return false;
            }
            // No changed row means another batch holds the document or the id does not exist;
            // false is then returned without touching error_.
            claimed = q.numRowsAffected() == 1;
            return true;
        },
        &failure);
    if (!ok) {
        error_ = failure.text();
        return false;
    }
    if (claimed && !held_.contains(id))
        held_ << id;
    return claimed;
}

QList<int> TDocumentClaim::claim(const QList<int> &ids) {
    QList<int> got;
    for (int id : ids)
        if (claim(id))
            got << id;
    return got;
}

void TDocumentClaim::release(int id) {
    QSqlError failure;
    TDbConflict::retry(
        db_,
        [&](QSqlError *error) {
            QSqlQuery q(db_);
            // The owner in the condition protects a claim that another batch has taken over
            // meanwhile.
            q.prepare(
                QStringLiteral("UPDATE JPKDOKUMENTY SET REZERWACJA = NULL, REZERWACJA_OD = NULL WHERE ID = ? "
                               "AND REZERWACJA = ?"));
            q.addBindValue(id);
            q.addBindValue(owner_);
            if (q.exec())
                return true;
            *error = q.lastError();
            return false;
        },
        &failure);
    if (failure.isValid())
        error_ = failure.text();
    held_.removeAll(id);
}

void TDocumentClaim::releaseAll() {
    // Iterates over a copy, because release() removes ids from held_.
    const QList<int> ids = held_;
    for (int id : ids)
        release(id);
}

// A missing row, an empty claim and a failed query all give an empty text.
QString TDocumentClaim::holder(int id) const {
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT REZERWACJA FROM JPKDOKUMENTY WHERE ID = ?"));
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return QString();
    return q.value(0).toString().trimmed();
}

bool TDocumentClaim::takeOver(int id, const QString &gone) {
    bool taken = false;
    QSqlError failure;
    TDbConflict::retry(
        db_,
        [&](QSqlError *error) {
            QSqlQuery q(db_);
            // Matching the expected holder makes this a compare-and-swap: if the claim changed
            // hands since holder() was read, no row matches and the result is false.
            q.prepare(
                QStringLiteral("UPDATE JPKDOKUMENTY SET REZERWACJA = ?, REZERWACJA_OD = CURRENT_TIMESTAMP "
                               "WHERE ID = ? AND REZERWACJA = ?"));
            q.addBindValue(owner_);
            q.addBindValue(id);
            q.addBindValue(gone);
            if (!q.exec()) {
                *error = q.lastError();
                return false;
            }
            taken = q.numRowsAffected() == 1;
            return true;
        },
        &failure);
    if (failure.isValid())
        error_ = failure.text();
    if (taken && !held_.contains(id))
        held_ << id;
    return taken;
}
