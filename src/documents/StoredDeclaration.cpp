/*
 * Collects from several tables what the print of a stored JPK_V7 declaration shows and hands it to
 * TDeclarationSheet::of. The document's header row names its form, and the form drives the later
 * steps: it gives the positions to look for, the two register tables and the marks to count. The
 * steps run in that order because each check guards the data the next one reads. A refusal means
 * the document is not one that can be printed, a plain TError that a query failed.
 */
#include "documents/StoredDeclaration.h"

#include "common/Error.h"
#include "documents/DocumentQueries.h"
#include "documents/TableColumns.h"
#include "documents/XmlLoaderDOMToDB.h"
#include "forms/FormRegistry.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
TError failure(const QSqlQuery &q) {
    return TError(QStringLiteral("Nie można odczytać deklaracji dokumentu: %1").arg(q.lastError().text()));
}
} // namespace

TStoredDeclaration::TStoredDeclaration(const QSqlDatabase &db) : db_(db) {}

TDeclarationSheet TStoredDeclaration::read(int idDoc) const {
    TDocumentQueries queries(db_);
    // An empty optional is a failed query and false a document that is not there, so the two end
    // in different kinds of error.
    const std::optional<bool> stored = queries.exists(idDoc);
    if (!stored)
        throw TError(QStringLiteral("Nie można odczytać deklaracji dokumentu: %1").arg(queries.lastError()));
    if (!*stored)
        throw TError(QStringLiteral("Nie ma dokumentu nr %1 w bazie danych.").arg(idDoc),
                     TError::Kind::Refusal);
    const std::optional<QSqlRecord> header = queries.exportHeader(idDoc);
    const TFormDescription *form =
        header
            ? TFormRegistry::byHeader(header->value(QStringLiteral("KODSYSTEMOWY")).toString().trimmed(),
                                      header->value(QStringLiteral("WARIANTFORMULARZA")).toString().trimmed())
            : nullptr;
    // Past this check header surely holds a value, because form stays null without one; the reads
    // through header-> further down rely on it.
    if (!form || !form->isV7() || !form->hasDeclaration)
        throw TError(
            QStringLiteral("Dokument nr %1 nie jest dokumentem JPK_V7: nie ma deklaracji do wydruku.")
                .arg(idDoc),
            TError::Kind::Refusal);

    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT * FROM %1 WHERE ID_DOKUMENTU = ?")
                  .arg(QLatin1String(TXmlLoaderDOMToDB::DeclarationTable)));
    q.addBindValue(idDoc);
    if (!q.exec())
        throw failure(q);
    if (!q.next())
        throw TError(QStringLiteral("Dokument nr %1 (%2) nie zawiera deklaracji %3, tylko ewidencję.")
                         .arg(idDoc)
                         .arg(form->kodSystemowy, form->declaration.kodFormularza),
                     TError::Kind::Refusal);
    // Whole zloty and marks as the engine keeps them (integers); texts as stored.
    QMap<QString, QString> positions;
    const QSqlRecord row = q.record();
    // A position enters the map when the row has a column of its name in upper case and the value
    // is not NULL. A missing key thus means that nothing was stated, while a stored 0 is kept as
    // "0".
    for (const TFormDescription::Position &p : form->declaration.positions) {
        const int i = row.indexOf(p.name.toUpper());
        if (i >= 0 && !row.isNull(i))
            positions.insert(p.name, row.value(i).toString());
    }

    TDeclarationSheet::Header h;
    for (const char *name :
         {"NIP", "PELNANAZWA", "IMIEPIERWSZE", "NAZWISKO", "DATAURODZENIA", "EMAIL", "TELEFON", "KODURZEDU",
          "CELZLOZENIA", "ROK", "MIESIAC", "OSOBAFIZYCZNA", "DATAWYTWORZENIAJPK"}) {
        // Dates leave as ISO text, such as 2024-03-05, whatever the locale; other values keep
        // their own text.
        const QVariant v = header->value(QString::fromLatin1(name));
        h.insert(QString::fromLatin1(name),
                 v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString());
    }
    // The quarter is kept with the declaration, not with the header; without one the key is left
    // out.
    if (!row.isNull(QStringLiteral("KWARTAL")))
        h.insert(QStringLiteral("KWARTAL"), row.value(QStringLiteral("KWARTAL")).toString());
    const QString office = h.value(QStringLiteral("KODURZEDU")).trimmed();
    if (!office.isEmpty()) {
        QSqlQuery us(db_);
        us.setForwardOnly(true);
        // ORDER BY makes the choice repeatable when a code occurs more than once. A failed or
        // empty lookup leaves URZAD out and does not stop the print.
        us.prepare(QStringLiteral("SELECT NAZWA_EDEK FROM SLO_US WHERE NUMER_EDEK = ? ORDER BY ID"));
        us.addBindValue(office);
        if (us.exec() && us.next())
            h.insert(QStringLiteral("URZAD"), us.value(0).toString().trimmed());
    }

    // The rows of each register with each mark (the marks are the form's
    // own column names).
    QMap<QString, QPair<qint64, qint64>> marks;
    for (const bool sale : {true, false}) {
        const QString table =
            sale ? TXmlLoaderDOMToDB::saleTable(*form) : TXmlLoaderDOMToDB::purchaseTable(*form);
        const TTableColumns cols = TTableColumns::read(db_, table);
        QStringList counts;
        QStringList named;
        for (const QString &mark : form->attentionMarks)
            if (cols.indexOf(mark.toUpper()) >= 0) {
                // counts and named grow together, so result column i belongs to named.at(i). A
                // mark the table has no column for is passed over.
                counts << QStringLiteral("SUM(IIF(%1 = 1, 1, 0))").arg(mark.toUpper());
                named << mark;
            }
        if (counts.isEmpty())
            continue;
        QSqlQuery c(db_);
        c.setForwardOnly(true);
        c.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE ID_DOKUMENTU = ?")
                      .arg(counts.join(QStringLiteral(", ")), table));
        c.addBindValue(idDoc);
        // An aggregate without GROUP BY returns one row even for a register with no rows; its NULL
        // sums then read as 0.
        if (!c.exec() || !c.next())
            throw failure(c);
        for (qsizetype i = 0; i < named.size(); ++i) {
            QPair<qint64, qint64> &m = marks[named.at(i)];
            (sale ? m.first : m.second) = c.value(int(i)).toLongLong();
        }
    }
    return TDeclarationSheet::of(*form, h, positions, marks, idDoc);
}
