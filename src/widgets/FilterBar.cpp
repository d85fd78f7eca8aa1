/*
 * Switches a grid's row filter on and off with one check box and shows its state by the bar's
 * colour. The box's toggled signal leads to OnOffFiltr(), which hands the subclass's predicate to
 * the grid's proxy, recolours the bar, places the inner panel again and then tells the subclass
 * and the owner. The frame is no drawing of its own: it is the bar showing round the smaller inner
 * panel.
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
    : TVantelPanel(Owner), vDBgrid(DBgrid), style_(style) {
    setObjectName(QStringLiteral("BelkaGorna"));
    setBevelOuter(bvNone);
    setColor(kGrey);

    child_ = new TVantelPanel(this);
    child_->setObjectName(QStringLiteral("BelkaGornaChild"));
    child_->setBevelOuter(bvNone);
    child_->setColor(style.child);

    tabSet_ = new QTabBar(child_);
    tabSet_->setObjectName(QStringLiteral("TabSet1"));
    tabSet_->setDrawBase(false);
    tabSet_->addTab(QStringLiteral("Filtr"));

    // Made without a parent; the column or child_ adopts it below, depending on the style.
    row_ = new QHBoxLayout;
    if (style.tabAbove) {
        auto *column = new QVBoxLayout(child_);
        column->setContentsMargins(8, 0, 8, 4);
        column->setSpacing(2);
        column->addWidget(tabSet_, 0, Qt::AlignLeft);
        column->addLayout(row_);
        row_->setSpacing(12);
    } else {
        child_->setLayout(row_);
        row_->setContentsMargins(6, 0, 6, 3);
        row_->setSpacing(10);
        row_->addWidget(tabSet_, 0, Qt::AlignTop);
    }

    cbFiltr_ = new QCheckBox(QStringLiteral("FILTRUJ"), child_);
    cbFiltr_->setObjectName(QStringLiteral("cbFiltr"));
    QFont bold = cbFiltr_->font();
    bold.setBold(true);
    cbFiltr_->setFont(bold);
    row_->addWidget(cbFiltr_);
    connect(cbFiltr_, &QCheckBox::toggled, this, [this] { OnOffFiltr(); });
    placeChild();
}

void TFilterBar::OnOffFiltr() {
    framed_ = cbFiltr_->isChecked();
    if (vDBgrid) {
        // An unticked box passes an empty RowFilter. A field changed later has no effect on the
        // rows until this runs again.
        vDBgrid->Proxy()->setRowFilter(framed_ ? rowFilter() : TVantelSortProxy::RowFilter());
        vDBgrid->viewport()->update();
    }
    setColor(framed_ ? kFrame : kGrey);
    placeChild();
    filterApplied();
    emit FilterChanged();
}

void TFilterBar::placeChild() {
    // The bar stays visible 1 pixel at the sides and 2 above and below: a bar of 400 by 40 gives a
    // panel of 398 by 36.
    if (framed_)
        child_->setGeometry(1, 2, width() - 2, height() - 4);
    else
        child_->setGeometry(0, 0, width(), height() - style_.bottomGap);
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
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return c;
}
