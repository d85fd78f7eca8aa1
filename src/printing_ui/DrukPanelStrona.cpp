/*
 * Builds one row of margin settings for a page, or a heading row without inputs when the number is
 * negative. The constructor chooses between the two once; from then on null edLewo_ and edGora_
 * tell the getters and setters that the row is a heading. A caption is drawn by paintEvent itself.
 */
#include "printing_ui/DrukPanelStrona.h"

#include <QLabel>
#include <QPainter>
#include <QSpinBox>

namespace {
QSpinBox *marginEdit(QWidget *parent, int x, const QString &name) {
    auto *e = new QSpinBox(parent);
    e->setObjectName(name);
    e->setRange(0, 100);
    e->setValue(10);
    e->setSuffix(QStringLiteral(" mm"));
    e->setGeometry(x, 2, 80, 24);
    return e;
}

QLabel *label(QWidget *parent, int x, const QString &text, bool bold = false) {
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(bold);
    // Set before adjustSize, so that the width fits bold text too.
    l->setFont(f);
    l->move(x, 6);
    l->adjustSize();
    return l;
}
} // namespace

TDrukPanelStrona::TDrukPanelStrona(int Numer, int Raport, const QString &Caption, QWidget *parent)
    : TVantelPanel(parent), FNumer(Numer) {
    setObjectName(Numer < 0 ? QStringLiteral("DrukPanelNaglowek")
                            : QStringLiteral("DrukPanelStrona%1").arg(Numer));
    setBevelOuter(bvNone);
    setTransparent(true);
    setTag(Raport);
    setCaption(Caption);
    setFixedHeight(Numer < 0 ? 20 : 40);
    // A heading stops here, so lblStrona(), edLewo() and edGora() return null for it.
    if (Numer < 0)
        return;
    lblStrona_ = label(this, 32, QStringLiteral("Strona %1").arg(Numer), true);
    label(this, 120, QStringLiteral("Lewy:"));
    edLewo_ = marginEdit(this, 164, QStringLiteral("edLewo"));
    label(this, 266, QStringLiteral("Górny:"));
    edGora_ = marginEdit(this, 316, QStringLiteral("edGora"));
}

// A heading answers with SaveLewo, 10 unless it was assigned.
int TDrukPanelStrona::Lewo() const {
    return edLewo_ ? edLewo_->value() : SaveLewo;
}

int TDrukPanelStrona::Gora() const {
    return edGora_ ? edGora_->value() : SaveGora;
}

// Ignored on a heading, and SaveLewo is not touched; the spin box limits the value to 0..100, so
// 150 becomes 100.
void TDrukPanelStrona::setLewo(int mm) {
    if (edLewo_)
        edLewo_->setValue(mm);
}

void TDrukPanelStrona::setGora(int mm) {
    if (edGora_)
        edGora_->setValue(mm);
}

// The panel's own text: the report's name above its pages, bold and underlined.
void TDrukPanelStrona::paintEvent(QPaintEvent *event) {
    // Without a caption the base class paints; with one only the text below is drawn.
    if (Caption().isEmpty())
        return TVantelPanel::paintEvent(event);
    QPainter p(this);
    QFont f = font();
    f.setBold(true);
    f.setUnderline(true);
    p.setFont(f);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect().adjusted(8, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
               fontMetrics().elidedText(Caption(), Qt::ElideRight, width() - 12));
}
