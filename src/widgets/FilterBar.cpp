/*
 * Builds a bar with a check box that switches a grid's row filter on and off. Toggling the box
 * drives everything: the grid's proxy gets or loses the filter, the bar's colour and the inner
 * panel's geometry change to show the state, and only then are the hook and the signal run. The
 * coloured frame is the bar's own background showing around the inner panel, so colour and
 * geometry must change together.
 */
#include "widgets/FilterBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QTabBar>
#include <QVBoxLayout>

namespace {
const QColor kGrey(160, 160, 164);
const QColor kFrame(220, 20, 60);
} // namespace

TFilterBar::TFilterBar(QWidget *Owner, TVantelDBGrid *DBgrid, const Style &style)
    : TVantelPanel(Owner), vDBgrid(DBgrid), fStyle(style) {
    setObjectName(QStringLiteral("BelkaGorna"));
    setBevelOuter(bvNone);
    setColor(kGrey);

    fChild = new TVantelPanel(this);
    fChild->setObjectName(QStringLiteral("BelkaGornaChild"));
    fChild->setBevelOuter(bvNone);
    fChild->setColor(style.child);

    fTabSet = new QTabBar(fChild);
    fTabSet->setObjectName(QStringLiteral("TabSet1"));
    fTabSet->setDrawBase(false);
    fTabSet->addTab(QStringLiteral("Filtr"));

    fRow = new QHBoxLayout;
    if (style.tabAbove) {
        auto *column = new QVBoxLayout(fChild);
        column->setContentsMargins(8, 0, 8, 4);
        column->setSpacing(2);
        column->addWidget(fTabSet, 0, Qt::AlignLeft);
        column->addLayout(fRow);
        fRow->setSpacing(12);
    } else {
        // Here the row itself is the panel's layout and holds the tab; in the other branch it is
        // nested under the tab.
        fChild->setLayout(fRow);
        fRow->setContentsMargins(6, 0, 6, 3);
        fRow->setSpacing(10);
        fRow->addWidget(fTabSet, 0, Qt::AlignTop);
    }

    fCbFiltr = new QCheckBox(QStringLiteral("FILTRUJ"), fChild);
    fCbFiltr->setObjectName(QStringLiteral("cbFiltr"));
    QFont bold = fCbFiltr->font();
    bold.setBold(true);
    fCbFiltr->setFont(bold);
    fRow->addWidget(fCbFiltr);
    connect(fCbFiltr, &QCheckBox::toggled, this, [this] { OnOffFiltr(); });
    placeChild();
}

// The grid may be null; the bar then still changes its look and emits the signal.
void TFilterBar::OnOffFiltr() {
    fFramed = fCbFiltr->isChecked();
    if (vDBgrid) {
        vDBgrid->Proxy()->setRowFilter(fFramed ? rowFilter() : TVantelSortProxy::RowFilter());
        vDBgrid->viewport()->update();
    }
    setColor(fFramed ? kFrame : kGrey);
    placeChild();
    filterApplied();
    emit FilterChanged();
}

// No layout manages the inner panel, so each resize or state change must call this. Framed at 200
// by 40, it becomes 198 by 36, leaving 1 pixel at the sides and 2 above and below.
void TFilterBar::placeChild() {
    if (fFramed)
        fChild->setGeometry(1, 2, width() - 2, height() - 4);
    else
        fChild->setGeometry(0, 0, width(), height() - fStyle.bottomGap);
}

void TFilterBar::resizeEvent(QResizeEvent *event) {
    TVantelPanel::resizeEvent(event);
    placeChild();
}

QComboBox *TFilterBar::makeCombo(QWidget *parent, const QString &name, const QString &placeholder,
                                 int width) {
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setPlaceholderText(placeholder);
    c->setMaxVisibleItems(25);
    c->setMinimumWidth(width);
    // Keeps long entries from widening the box.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return c;
}
