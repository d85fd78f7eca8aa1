#pragma once

#include "submission/KsefPending.h"

#include <QDialog>

class QLabel;
class QTableWidget;

// "Wiersze bez numeru KSeF": the rows of one company and period filed as DI
// or OFF without a KSeF number, each waiting or settled by a newer document,
// so the accountant sees what a correction must still carry.
class TKsefPendingDialog : public QDialog {
    Q_OBJECT
public:
    // title: the company and period shown ("Firma X (NIP ...), okres 02/2026").
    TKsefPendingDialog(const QString &title, const QList<TKsefPending::Row> &rows, QWidget *parent = nullptr);

    QTableWidget *table() const { return table_; }
    QString summary() const;

private:
    QTableWidget *table_ = nullptr;
    QLabel *summary_ = nullptr;
};
