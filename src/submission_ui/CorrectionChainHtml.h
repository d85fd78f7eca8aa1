#pragma once

#include <QSqlDatabase>
#include <QString>

// The history panel's part about corrections: the filed document and its
// corrections, each with its latest filing and receipt; empty for a
// document outside any chain.
class TCorrectionChainHtml {
public:
    static QString of(const QSqlDatabase &db, int id);
};
