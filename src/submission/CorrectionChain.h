#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// A filed document and its corrections: the document a chain starts from,
// then every correction of it and of its corrections, in the order they
// were stored.
class TCorrectionChain {
public:
    struct Link {
        int id = 0;
        int corrects = 0; // the document this one corrects; 0 for the first
        QString name;     // "JPK_V7M (3) 02/2026 korekta"
    };
    // The chain a document belongs to; only the document when it has no
    // corrections and corrects none.
    static QList<Link> of(const QSqlDatabase &db, int id);
};
