#pragma once

#include "widgets/VantelPanel.h"

#include <QPointer>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QTabBar;
class TVantelDBGrid;

// The filter bar of the sale and purchase list windows: narrows the grid by
// the contractor's (supplier's) name, a case-insensitive substring taken
// literally, and by LP, an exact number. The filter is a predicate on the
// grid's proxy; a ticked box draws a red frame round the bar.
class TfiltrListDoc : public TVantelPanel {
    Q_OBJECT
public:
    // Sale mode when the grid's model has the column LPSPRZEDAZY, purchase
    // mode otherwise.
    TfiltrListDoc(QWidget *Owner, TVantelDBGrid *DBgrid);

    // Applies the filter of the two edits when the box is ticked (both
    // empty: every row), removes it otherwise; then draws the frame.
    void OnOffFiltr();

    QCheckBox *cbFiltr() const { return fCbFiltr; }
    QLineEdit *Nazwa() const { return fNazwa; }
    QLineEdit *NrDok() const { return fNrDok; }
    QGroupBox *NazwaGroup() const { return fNazwaGroup; }
    TVantelPanel *BelkaGornaChild() const { return fChild; }
    bool Framed() const { return fFramed; }
    bool SaleMode() const { return vLP == QLatin1String("LPSPRZEDAZY"); }

    // The column names the filter reads.
    QString vName;
    QString vLP;

signals:
    // The grid's rows were filtered anew.
    void FilterChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeChild();

    QPointer<TVantelDBGrid> vDBgrid;
    TVantelPanel *fChild;
    QTabBar *fTabSet;
    QCheckBox *fCbFiltr;
    QGroupBox *fNazwaGroup;
    QLineEdit *fNazwa;
    QLineEdit *fNrDok;
    bool fFramed = false;
};
