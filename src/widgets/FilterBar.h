#pragma once

#include "widgets/VantelDBGrid.h"
#include "widgets/VantelPanel.h"

#include <QPointer>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QTabBar;

// The filter bar over a data grid: a grey bar holding a lighter panel with
// the tab "Filtr", the box "FILTRUJ" and the fields a filter of its own adds
// (fieldsRow()). A ticked box applies the filter's predicate (rowFilter())
// to the grid's proxy and draws a red frame round the bar; the filter is
// fixed when it is applied.
class TFilterBar : public TVantelPanel {
    Q_OBJECT
public:
    struct Style {
        QColor child;      // the lighter panel
        bool tabAbove;     // the tab above the fields, else beside them
        int bottomGap = 0; // grey line below the lighter panel, in pixels
    };

    TFilterBar(QWidget *Owner, TVantelDBGrid *DBgrid, const Style &style);

    // Applies the filter when the box is ticked, removes it otherwise; then
    // draws the frame and tells FilterChanged.
    void OnOffFiltr();

    QCheckBox *cbFiltr() const { return cbFiltr_; }
    TVantelPanel *BelkaGornaChild() const { return child_; }
    QTabBar *TabSet1() const { return tabSet_; }
    // The red frame of an active filter is drawn.
    bool Framed() const { return framed_; }

signals:
    // The grid's rows were filtered anew (the owner shows the current row).
    void FilterChanged();

protected:
    // The predicate of the bar's fields over the grid's source rows; empty
    // when the fields ask for every row.
    virtual TVantelSortProxy::RowFilter rowFilter() const = 0;
    // After each OnOffFiltr (a bar that keeps its settings saves them).
    virtual void filterApplied() {}

    TVantelDBGrid *grid() const { return vDBgrid; }
    // Where the bar's own fields go, after the box.
    QBoxLayout *fieldsRow() const { return row_; }
    // A choice box of the bar's fields, at least width pixels wide.
    static QComboBox *makeCombo(QWidget *parent, const QString &name, const QString &placeholder, int width);

    void resizeEvent(QResizeEvent *event) override;

private:
    void placeChild();

    QPointer<TVantelDBGrid> vDBgrid;
    Style style_;
    TVantelPanel *child_;
    QTabBar *tabSet_;
    QCheckBox *cbFiltr_;
    QBoxLayout *row_;
    bool framed_ = false;
};
