/*
 * Draws the background afresh at the widget's current size on each paint.
 */
#include "uikit/Placeholder.h"

#include "uikit/Pictures.h"

#include <QPainter>

void TPlaceholder::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.drawPixmap(0, 0, Pictures::logBackground(width(), height()));
}
