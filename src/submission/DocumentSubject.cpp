/*
 * Builds the short text by which messages name a stored document. The overload with a database
 * reads one row by its key, trims the texts, formats the period and hands the parts to the other
 * overload, which does the joining and touches no database. Parts that are empty are dropped.
 */
#include "submission/DocumentSubject.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

QString TDocumentSubject::Describe(const QSqlDatabase &db, int id) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(
        QStringLiteral("SELECT F_NAZWA_SKR, F_NIP, D_MIESIAC, D_ROK FROM JPK_V_DOKUMENTY WHERE D_ID = ?"));
    q.addBindValue(id);
    // A failed query and an unknown id end the same way, so a message can still be built while the
    // database is in trouble.
    if (!q.exec() || !q.next())
        return QString::number(id);
    QString period;
    // Both halves must be present, since toInt() reads NULL as 0 and would print "00/0". Month 3
    // of 2018 gives "03/2018".
    if (!q.value(2).isNull() && !q.value(3).isNull())
        period =
            QStringLiteral("%1/%2").arg(q.value(2).toInt(), 2, 10, QLatin1Char('0')).arg(q.value(3).toInt());
    return Describe(id, q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), period);
}

QString TDocumentSubject::Describe(int id, const QString &company, const QString &nip,
                                   const QString &period) {
    QStringList parts;
    if (!company.isEmpty())
        parts << company;
    if (!nip.isEmpty())
        parts << QStringLiteral("NIP ") + nip;
    if (!period.isEmpty())
        parts << period;
    // Brackets appear only around something: id 3 with just a NIP gives "3 (NIP 5261040828)", with
    // nothing at all "3".
    return parts.isEmpty() ? QString::number(id)
                           : QString::number(id) + QStringLiteral(" (") + parts.join(QStringLiteral(", ")) +
                                 QLatin1Char(')');
}
