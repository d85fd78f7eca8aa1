#pragma once

#include <QList>
#include <QString>

// What the sale and the purchase list windows differ in.
struct TListKind {
    struct Column {
        QString field;
        QString title;
        int width; // below 0: an amount, right aligned
        bool centred;
    };
    bool purchase = false;
    QString table;      // the document's rows
    QString lpColumn;   // the rows' order and the LP filter
    QString nameColumn; // the name filter
    QList<Column> columns;
    QString styleSheet;
    QString caption;      // the title, before the document's key is added
    QString keyText;      // "JPK nr.: " before the key
    QString emptyMessage; // the caller's message for a document without rows
};
