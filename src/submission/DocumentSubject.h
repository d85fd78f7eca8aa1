#pragma once

#include <QSqlDatabase>
#include <QString>

// How the messages of a send name a document: its key with the company,
// the NIP and the period, "3 (Firma Sp. z o.o., NIP 5261040828, 03/2018)".
class TDocumentSubject {
public:
    // The key alone when the document cannot be read.
    static QString Describe(const QSqlDatabase &db, int id);
    // The parts as they stand beside the key.
    static QString Describe(int id, const QString &company, const QString &nip, const QString &period);
};
