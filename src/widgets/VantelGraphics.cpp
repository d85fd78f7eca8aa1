/*
 * Converts between Windows colour values and QColor, shades colours, and paints gradients and
 * small arrows pixel by pixel with integer arithmetic. GradientFill picks the direction and line
 * count, and GradientStep computes each line's colour one component at a time. An invalid QColor
 * stands for "no colour" throughout and is checked before any component is read from it, except in
 * GradientStep, which expects valid colours.
 */
#include "widgets/VantelGraphics.h"

#include <QPainter>
#include <QPolygon>

QColor VantelColor(quint32 windowsColor) {
    if (windowsColor & 0xFF000000u)
        return {};
    return QColor(int(windowsColor & 0xFF), int((windowsColor >> 8) & 0xFF),
                  int((windowsColor >> 16) & 0xFF));
}

// Alpha is dropped, so a translucent colour gives the same value as the opaque one.
quint32 VantelColorValue(const QColor &color) {
    if (!color.isValid())
        return clNone;
    return quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16);
}

static int shadeComponent(int c, int step) {
    // At step 1 nothing wraps: 127 becomes 149 and 128 becomes 106. Larger steps can: 200 at step
    // 10 is -20, which the mask turns into 236.
    const int moved = c >= 128 ? c - 22 * step : c + 22 * step;
    return moved & 0xFF;
}

QColor Shade(const QColor &color, int step) {
    // Without this, "no colour" would be shaded into a real one.
    if (!color.isValid())
        return color;
    return QColor(shadeComponent(color.red(), step), shadeComponent(color.green(), step),
                  shadeComponent(color.blue(), step));
}

// a + (b - a) * index / span rounded half up, in integers (the value lies
// between a and b, so it is never negative).
static int stepComponent(int a, int b, int index, int span) {
    // A gradient of one line has a span of 0; it takes the start colour and the division below is
    // avoided.
    if (span <= 0)
        return a;
    const int num = a * span + (b - a) * index;
    // Doubling both sides adds the half without fractions: from 0 to 10, index 1 of span 4 is 2.5,
    // computed as (20 + 4) / 8 = 3.
    return qBound(0, (2 * num + span) / (2 * span), 255);
}

QColor GradientStep(const QColor &start, const QColor &end, int index, int count) {
    const int span = count - 1;
    return QColor(stepComponent(start.red(), end.red(), index, span),
                  stepComponent(start.green(), end.green(), index, span),
                  stepComponent(start.blue(), end.blue(), index, span));
}

void GradientFill(QPainter &painter, const QRect &rect, const QColor &start, const QColor &end, int kind,
                  bool reversed) {
    if (rect.isEmpty())
        return;
    const QColor from = reversed ? end : start;
    const QColor to = reversed ? start : end;
    // Tested after the swap, so a reversed solid fill uses the end colour.
    if (kind == gkNone || !to.isValid()) {
        painter.fillRect(rect, from);
        return;
    }
    const bool columns = kind == gkHorizontal || kind == gkHorizontalMirror;
    const bool mirrored = kind == gkHorizontalMirror || kind == gkVerticalMirror;
    const int lines = columns ? rect.width() : rect.height();
    // Mirrored: lines i and lines-1-i share a colour; the middle gets `to`.
    const int steps = mirrored ? (lines + 1) / 2 : lines;
    for (int i = 0; i < lines; ++i) {
        const int at = mirrored ? qMin(i, lines - 1 - i) : i;
        const QColor c = GradientStep(from, to, at, steps);
        if (columns)
            painter.fillRect(QRect(rect.left() + i, rect.top(), 1, rect.height()), c);
        else
            painter.fillRect(QRect(rect.left(), rect.top() + i, rect.width(), 1), c);
    }
}

QPixmap VantelArrowDownPixmap(const QColor &color) {
    // A 7x4 solid triangle, one pixel narrower per row.
    QPixmap pm(7, 4);
    // A new pixmap's contents are undefined until filled.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    for (int row = 0; row < 4; ++row)
        p.fillRect(QRect(row, row, 7 - 2 * row, 1), color);
    return pm;
}

QPixmap VantelSortArrowPixmap(bool up) {
    QPixmap pm(9, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    const QColor c(60, 60, 60);
    for (int row = 0; row < 5; ++row) {
        // Row 0 is the one pixel tip and row 4 the nine pixel base. Pointing up they lie at y 3
        // and 7, pointing down at y 8 and 4.
        const int y = up ? 3 + row : 8 - row;
        p.fillRect(QRect(4 - row, y, 2 * row + 1, 1), c);
    }
    return pm;
}
