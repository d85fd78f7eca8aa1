/*
 * Keeps one person's identity data per company in JPK_DANE_AUTORYZUJACE and can also take it from
 * a document's header row. CompanyOf turns a document id into the company id that Load and Save
 * expect. Reads hide SQL errors behind default results, while a failed write throws TError.
 */
#include "submission/AuthIdentity.h"

#include "common/Error.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

// A failed query and a missing row look the same to the caller: a default identity.
TAuthIdentity TAuthIdentity::Load(const QSqlDatabase &db, int company) {
    TAuthIdentity id;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(
        QStringLiteral("SELECT IDENTYFIKATOR, IMIE, NAZWISKO, DATA_URODZENIA FROM JPK_DANE_AUTORYZUJACE "
                       "WHERE ID_FIRMA = ?"));
    q.addBindValue(company);
    if (q.exec() && q.next()) {
        id.identifier = q.value(0).toString().trimmed();
        id.firstName = q.value(1).toString().trimmed();
        id.surname = q.value(2).toString().trimmed();
        id.birthDate = q.value(3).toDate();
    }
    return id;
}

// MATCHING (ID_FIRMA) makes a second save for a company overwrite its row. Without a caller's
// transaction, the write commits when q is destroyed on return.
void TAuthIdentity::Save(const QSqlDatabase &db, int company, const TAuthIdentity &identity) {
    QSqlQuery q(db);
    q.prepare(
        QStringLiteral("UPDATE OR INSERT INTO JPK_DANE_AUTORYZUJACE (ID_FIRMA, IDENTYFIKATOR, IMIE, "
                       "NAZWISKO, DATA_URODZENIA, DATA_ZMIANY) VALUES (?, ?, ?, ?, ?, CURRENT_TIMESTAMP) "
                       "MATCHING (ID_FIRMA)"));
    q.addBindValue(company);
    // Longer text is cut silently, here to 20 characters.
    q.addBindValue(identity.identifier.left(20));
    q.addBindValue(identity.firstName.left(30));
    q.addBindValue(identity.surname.left(81));
    // An invalid date is bound as a typed NULL.
    q.addBindValue(identity.birthDate.isValid() ? QVariant(identity.birthDate)
                                                : QVariant(QMetaType(QMetaType::QDate)));
    if (!q.exec())
        throw TError(
            QString(QStringLiteral("Nie zapamiętano danych osoby dla firmy: ") + q.lastError().text()));
}

TAuthIdentity TAuthIdentity::FromDocument(const QSqlDatabase &db, int document) {
    TAuthIdentity id;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT NIP, IMIEPIERWSZE, NAZWISKO, DATAURODZENIA FROM JPK_NAGLOWKI WHERE "
                             "ID_DOKUMENTU = ? AND OSOBAFIZYCZNA = 1"));
    q.addBindValue(document);
    if (q.exec() && q.next()) {
        id.identifier = q.value(0).toString().trimmed();
        id.firstName = q.value(1).toString().trimmed();
        id.surname = q.value(2).toString().trimmed();
        // The header's date is read as text: "1980-05-17" parses, while other forms leave an
        // invalid date, which Save would store as NULL.
        id.birthDate = QDate::fromString(q.value(3).toString().trimmed(), Qt::ISODate);
    }
    return id;
}

// Returns 0 when the query fails, the document is missing or its ID_FIRMA is NULL.
int TAuthIdentity::CompanyOf(const QSqlDatabase &db, int document) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT ID_FIRMA FROM JPKDOKUMENTY WHERE ID = ?"));
    q.addBindValue(document);
    return q.exec() && q.next() ? q.value(0).toInt() : 0;
}
