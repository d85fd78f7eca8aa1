#pragma once

// Colour helpers shared by the Vantel components: the colour values the
// windows are described in, the one-step shading used for hot looks and row
// shading, and the line-by-line gradient fill.

#include <QColor>
#include <QPixmap>
#include <QRect>

class QPainter;

// Windows colour value (red in the low byte, blue in the high byte) as the
// look of the program is written down in; clNone means "no colour".
constexpr quint32 clNone = 0x1FFFFFFF;

// clNone (or any value with the top byte set) gives an invalid QColor, which
// every component reads as "none".
QColor VantelColor(quint32 windowsColor);
quint32 VantelColorValue(const QColor &color); // the reverse; clNone for an invalid colour

// The colours all windows share.
namespace VantelLook {
inline QColor Face() {
    return {70, 187, 81};
} // 5356358: button faces, accents
inline QColor HotFace() {
    return {20, 46, 22};
} // 1453588: hot buttons, frames, title strips
inline QColor PressedFace() {
    return {32, 81, 28};
} // 1855776: pressed buttons
inline QColor Dark() {
    return {20, 46, 22};
} // 1453588: window and title bars
inline QColor Light() {
    return {248, 248, 250};
} // content backgrounds
inline QColor Text() {
    return {255, 255, 255};
} // white captions
} // namespace VantelLook

// Each of red, green and blue: 128 or more is lowered by 22 * step, below 128
// raised by 22 * step, the byte wrapping. Shade(white, 1) is 233,233,233.
QColor Shade(const QColor &color, int step = 1);

enum TGradientKind {
    gkNone = 0,             // solid fill with the start colour
    gkHorizontal = 1,       // left to right, one vertical line per pixel column
    gkVertical = 2,         // top to bottom, one horizontal line per pixel row
    gkHorizontalMirror = 3, // start at both side edges, end in the middle
    gkVerticalMirror = 4,   // start at top and bottom, end in the middle
};

// Colour of line `index` of `count` lines running from start to end: each
// component stepped linearly, rounded, kept in 0-255. The first line is start,
// the last is end.
QColor GradientStep(const QColor &start, const QColor &end, int index, int count);

// Fills `rect` line by line; `reversed` swaps start and end.
void GradientFill(QPainter &painter, const QRect &rect, const QColor &start, const QColor &end, int kind,
                  bool reversed = false);

// Pictures the components draw themselves.
QPixmap VantelArrowDownPixmap(const QColor &color = Qt::black); // "BUTTON_ARROW_DOWN"
QPixmap VantelSortArrowPixmap(bool up);                         // "GRD_SORT_UP", "GRD_SORT_DOWN"
