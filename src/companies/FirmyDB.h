#pragma once

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The company register's reads and its deletion, every value bound. A read
// or a deletion the database refuses throws TError with the engine's words.
class TFirmyDB {
public:
    explicit TFirmyDB(const QSqlDatabase &db) : db_(db) {}

    // The company's first stored document (lowest key); 0 when it has none.
    int FirstDocument(int idFirma);
    // Documents of the company that were sent (they carry a reference
    // number), and all its documents.
    int SentDocuments(int idFirma);
    int Documents(int idFirma);

    enum TDeleteResult {
        drDeleted,  // the company and, through the cascade, its documents are gone
        drHasSent,  // refused: a document of it carries a reference number
        drNotFound, // no such company (deleted meanwhile)
    };
    // One transaction: the company row goes, the foreign keys' cascade takes
    // its documents with their headers, rows and summaries. A company with a
    // sent document is never deleted, whatever was asked before.
    TDeleteResult DeleteCompany(int idFirma);

    // Companies that own at least one document, as short name and key, by
    // name (then key, so equal names keep a fixed order).
    QList<QPair<QString, int>> CompaniesWithDocuments();
    // NIPs of the companies that own at least one document, in order.
    QStringList NipsWithDocuments();

private:
    int count(const QString &sql, int idFirma);

    QSqlDatabase db_;
};
