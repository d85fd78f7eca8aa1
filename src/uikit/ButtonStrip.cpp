/*
 * Lays fixed-size buttons out in one row, where the stretches added by the constructor decide
 * whether add() centres them or pushes them right.
 */
#include "uikit/ButtonStrip.h"

#include "uikit/ShellButton.h"
#include "widgets/VantelButton.h"

#include <QHBoxLayout>

TButtonStrip::TButtonStrip(QWidget *parent, int height, Place place)
    : QWidget(parent), row_(new QHBoxLayout(this)), place_(place) {
    setObjectName(QStringLiteral("ButtonPanel"));
    setFixedHeight(height);
    // The height beyond 28 is split above and below: 40 gives 6 each, 28 or less gives 0.
    const int edge = qMax(0, (height - 28) / 2);
    row_->setContentsMargins(8, edge, 8, edge);
    row_->setSpacing(12);
    row_->addStretch(1);
    if (place_ == Place::Centre)
        row_->addStretch(1);
}

TVantelButton *TButtonStrip::add(const QString &caption, const QString &name) {
    TVantelButton *b = makeShellButton(this, caption);
    b->setObjectName(name);
    b->setFixedSize(90, 26);
    // Centred: the buttons stand between the two stretches.
    row_->insertWidget(place_ == Place::Centre ? row_->count() - 1 : row_->count(), b);
    return b;
}
