#pragma once

#include "widgets/FilterBar.h"

class QGroupBox;
class QLineEdit;

// The filter bar of the sale and purchase list windows: narrows the grid by
// the contractor's (supplier's) name, a case-insensitive substring taken
// literally, and by LP, an exact number. A register (TRegisterModel)
// filters in the database, by the name, the tax number or the document's
// number; any other model through a predicate on the grid's proxy. A
// ticked box draws a red frame round the bar.
class TfiltrListDoc : public TFilterBar {
    Q_OBJECT
public:
    // Sale mode when the grid's model has the column LPSPRZEDAZY, purchase
    // mode otherwise.
    TfiltrListDoc(QWidget *Owner, TVantelDBGrid *DBgrid);

    QLineEdit *Nazwa() const { return nazwa_; }
    QLineEdit *NrDok() const { return nrDok_; }
    QGroupBox *NazwaGroup() const { return nazwaGroup_; }
    bool SaleMode() const { return vLP == QLatin1String("LPSPRZEDAZY"); }

    // The column names the filter reads.
    QString vName;
    QString vLP;

protected:
    // Both edits empty: every row.
    TVantelSortProxy::RowFilter rowFilter() const override;
    void filterApplied() override;

private:
    QGroupBox *nazwaGroup_;
    QLineEdit *nazwa_;
    QLineEdit *nrDok_;
};
