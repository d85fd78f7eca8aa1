/*
 * Draws the shell's pictures with QPainter from the shared colours. The public functions create an
 * image, paint on it and return it, keeping nothing between calls, so a caller asks again when a
 * size or state changes. drawMark and uiFont give the pictures a common mark and lettering. The
 * pixmap functions need a running QGuiApplication; appIcon paints on a QImage instead.
 */
#include "uikit/Pictures.h"

#include "uikit/Look.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace Pictures {
namespace {

// The fill is needed even for a transparent picture, because a new pixmap's content is undefined.
QPixmap blank(int w, int h, const QColor &fill = Qt::transparent) {
    QPixmap pm(w, h);
    pm.fill(fill);
    return pm;
}

// The size is in pixels, not points, so text keeps its proportion to the fixed pixel layouts
// whatever the screen's resolution.
QFont uiFont(int pixelSize, bool bold) {
    QFont f(QStringLiteral("Tahoma"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// The mark of the product: two overlapping sheets with a tick.
void drawMark(QPainter &p, const QRectF &r, const QColor &sheet, const QColor &tick) {
    // Saved and restored, so the caller's pen, brush and hints survive the call.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // In an 80 x 90 area each sheet is 49.6 x 72; placed in opposite corners, they overlap by 19.2
    // across and are shifted 18 down.
    const qreal w = r.width() * 0.62, h = r.height() * 0.8;
    QRectF back(r.left(), r.top(), w, h);
    QRectF front(r.right() - w, r.bottom() - h, w, h);
    // Lines scale with the mark but keep a minimum: a width of 80 gives about 3.3, while 17 would
    // give 0.7 and so gets 1.
    p.setPen(QPen(tick, qMax<qreal>(1.0, r.width() / 24)));
    p.setBrush(sheet.darker(125));
    p.drawRoundedRect(back, w / 10, w / 10);
    p.setBrush(sheet);
    p.drawRoundedRect(front, w / 10, w / 10);
    QPainterPath check;
    check.moveTo(front.left() + front.width() * 0.22, front.top() + front.height() * 0.55);
    check.lineTo(front.left() + front.width() * 0.42, front.top() + front.height() * 0.75);
    check.lineTo(front.left() + front.width() * 0.80, front.top() + front.height() * 0.28);
    // Without this the open tick would be filled as a closed shape.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(tick, qMax<qreal>(1.5, r.width() / 9), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(check);
    p.restore();
}

} // namespace

QPixmap titleBar(int width, int height) {
    // A zero size would make a null pixmap, which can't be painted on.
    QPixmap pm = blank(qMax(1, width), qMax(1, height));
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, Look::DarkGreen.lighter(135));
    g.setColorAt(1, Look::DarkGreen);
    p.fillRect(pm.rect(), g);
    p.setPen(Look::Green.darker(160));
    p.drawLine(0, height - 1, width, height - 1);
    return pm;
}

QPixmap caption() {
    QPixmap pm = blank(63, 25);
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawMark(p, QRectF(1, 3, 17, 19), Qt::white, Look::Green);
    // The widest size of the name that fits beside the mark.
    const QString name = QStringLiteral("Taliron");
    QFont f = uiFont(13, true);
    // Steps down from 13 pixels until the name is at most 42 wide, stopping at 8 even if it is
    // still wider.
    while (f.pixelSize() > 8 && QFontMetrics(f).horizontalAdvance(name) > 42)
        f.setPixelSize(f.pixelSize() - 1);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(20, 0, 43, 25), Qt::AlignVCenter | Qt::AlignLeft, name);
    return pm;
}

QPixmap tab(const QString &text, int width, int height, TabLook look) {
    QPixmap pm = blank(width, height);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QColor top, bottom, textColour = Qt::white;
    switch (look) {
    case TabLook::Idle:
        // The same gradient colours as titleBar, so an idle tab blends into the bar.
        top = Look::DarkGreen.lighter(135);
        bottom = Look::DarkGreen;
        textColour = QColor(200, 220, 200);
        break;
    case TabLook::Hovered:
        top = Look::Green;
        bottom = Look::Pressed;
        break;
    case TabLook::Current:
        top = Look::Light;
        bottom = Look::Light;
        textColour = Look::DarkGreen;
        break;
    }
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    QPainterPath shape;
    // The shape reaches 9 pixels below the picture, so its lower corners are cut off and only the
    // upper ones look round.
    shape.addRoundedRect(QRectF(1, 3, width - 2, height + 6), 5, 5);
    p.fillPath(shape, g);
    if (look == TabLook::Current) {
        p.setPen(Look::Green);
        p.drawLine(QPointF(6, 4), QPointF(width - 6, 4));
    }
    p.setFont(uiFont(13, true));
    p.setPen(textColour);
    p.drawText(QRect(0, 3, width, height - 3), Qt::AlignCenter, text);
    return pm;
}

QPixmap separator(int height) {
    QPixmap pm = blank(1, height);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, height);
    // Clear at both ends and green in the middle, so the line fades out instead of stopping
    // abruptly.
    g.setColorAt(0, Qt::transparent);
    g.setColorAt(0.5, Look::Green);
    g.setColorAt(1, Qt::transparent);
    p.fillRect(pm.rect(), g);
    return pm;
}

QPixmap windowButton(WindowButton kind, bool hovered) {
    QPixmap pm = blank(16, 13, hovered ? Look::Green : Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(hovered ? QColor(Qt::white) : QColor(200, 220, 200), 1));
    switch (kind) {
    case WindowButton::Minimize:
        p.fillRect(QRect(4, 9, 8, 2), p.pen().color());
        break;
    case WindowButton::Maximize:
        p.drawRect(3, 2, 9, 8);
        // A second line under the top edge thickens it into a title bar.
        p.drawLine(3, 3, 12, 3);
        break;
    case WindowButton::Restore:
        p.drawRect(5, 1, 7, 6);
        // Covers the part of the back window that lies behind the front one. The idle button needs
        // a solid colour here, as painting with a transparent one would hide nothing.
        p.fillRect(QRect(3, 4, 8, 7), hovered ? Look::Green : Look::DarkGreen);
        p.drawRect(3, 4, 7, 6);
        p.drawLine(3, 5, 10, 5);
        break;
    case WindowButton::Close:
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(p.pen().color(), 1.6));
        p.drawLine(QPointF(4, 2), QPointF(12, 10));
        p.drawLine(QPointF(12, 2), QPointF(4, 10));
        break;
    }
    return pm;
}

QPixmap closeButton(ButtonLook look) {
    const QColor face = look == ButtonLook::Normal ? Look::Green
                        : look == ButtonLook::Hot  ? Look::DarkGreen
                                                   : Look::Pressed;
    QPixmap pm = blank(40, 25, face);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    // A pressed cross moves one pixel right and down, so the button seems to sink.
    const int d = look == ButtonLook::Pressed ? 1 : 0;
    p.drawLine(QPointF(15 + d, 7 + d), QPointF(25 + d, 17 + d));
    p.drawLine(QPointF(25 + d, 7 + d), QPointF(15 + d, 17 + d));
    return pm;
}

QPixmap splash(int width, int height, const QString &version) {
    QPixmap pm = blank(width, height);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient g(0, 0, width, height);
    g.setColorAt(0, Look::DarkGreen);
    g.setColorAt(1, Look::Pressed);
    p.fillRect(pm.rect(), g);
    // Soft bands behind the mark.
    p.setPen(Qt::NoPen);
    // Five circles from large to small, with radii 120 down to 40 and alpha 18 up to 42. They lie
    // on each other, so the green grows stronger towards the centre.
    for (int i = 0; i < 5; ++i) {
        QColor c = Look::Green;
        c.setAlpha(18 + 6 * i);
        p.setBrush(c);
        p.drawEllipse(QPointF(width * 0.18, height * 0.5), 120.0 - 20 * i, 120.0 - 20 * i);
    }
    drawMark(p, QRectF(38, height / 2.0 - 48, 80, 90), Qt::white, Look::Green);
    // The texts stand at fixed offsets and only their widths follow the picture; the line at y 150
    // shows only in a picture taller than that.
    p.setPen(Qt::white);
    p.setFont(uiFont(44, true));
    p.drawText(QRect(150, 22, width - 160, 64), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Taliron"));
    p.setFont(uiFont(15, false));
    p.setPen(QColor(200, 235, 200));
    p.drawText(QRect(152, 86, width - 162, 44), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               QStringLiteral("Scalanie, przechowywanie i wysyłka plików JPK_VAT"));
    p.setFont(uiFont(11, false));
    p.setPen(QColor(170, 210, 170));
    // With no version the row stays empty, without a lone "wersja".
    if (!version.isEmpty())
        p.drawText(QRect(152, 128, width - 162, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("wersja ") + version);
    p.setPen(QPen(Look::Green, 2));
    p.drawLine(152, 150, width - 20, 150);
    return pm;
}

QPixmap splashClose() {
    QPixmap pm = blank(15, 15);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 1.8));
    p.drawLine(QPointF(3, 3), QPointF(12, 12));
    p.drawLine(QPointF(12, 3), QPointF(3, 12));
    return pm;
}

QPixmap logBackground(int width, int height) {
    QPixmap pm = blank(qMax(1, width), qMax(1, height), Look::Light);
    QPainter p(&pm);
    // Half the shorter side, at most 160: a 400 x 300 place gives 150, a 1000 x 800 one 160. At 16
    // or less no mark is drawn, leaving the plain background.
    const int side = qMin(qMin(width, height) / 2, 160);
    if (side > 16) {
        // The opacity set here also holds inside drawMark, which changes only pens, brushes and
        // hints.
        p.setOpacity(0.12);
        drawMark(p, QRectF((width - side) / 2.0, (height - side) / 2.0, side, side * 1.1), Look::Green,
                 Look::DarkGreen);
    }
    return pm;
}

QPixmap bin(int width, int height, bool hot) {
    QPixmap pm(qMax(1, width), qMax(1, height));
    pm.fill(hot ? QColor(255, 236, 236) : QColor(Qt::white));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = hot ? QColor(220, 20, 60) : Look::DarkGreen;
    // Everything but the line widths and corner rounding is a fraction of s: a 100 x 80 place
    // gives 56, and so a box of 39.2 x 50.4, centred across.
    const qreal s = qMin(width, height) * 0.7;
    const QRectF box(width / 2.0 - s * 0.35, height / 2.0 - s * 0.42, s * 0.7, s * 0.9);
    p.setPen(QPen(ink, 2));
    p.setBrush(hot ? QColor(255, 220, 220) : QColor(235, 245, 236));
    p.drawRoundedRect(QRectF(box.left() - s * 0.08, box.top(), box.width() + s * 0.16, s * 0.12), 2, 2);
    p.drawRoundedRect(QRectF(box.left() + s * 0.25, box.top() - s * 0.08, box.width() - s * 0.5, s * 0.08), 1,
                      1);
    QPainterPath can;
    can.moveTo(box.left(), box.top() + s * 0.16);
    can.lineTo(box.right(), box.top() + s * 0.16);
    // The lower corners are drawn in by 0.06 of s on each side, so the can narrows downwards.
    can.lineTo(box.right() - s * 0.06, box.bottom());
    can.lineTo(box.left() + s * 0.06, box.bottom());
    can.closeSubpath();
    p.drawPath(can);
    p.setPen(QPen(hot ? ink : Look::Green, 2));
    for (int i = 1; i <= 3; ++i) {
        // The ribs stand at one, two and three quarters of the box's width.
        const qreal x = box.left() + box.width() * i / 4.0;
        p.drawLine(QPointF(x, box.top() + s * 0.26), QPointF(x, box.bottom() - s * 0.1));
    }
    return pm;
}

// All measures are fractions of the size, so icons of different sizes look alike. Keep text out of
// this one: fonts need a QGuiApplication, while shapes on a QImage don't.
QImage appIcon(int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    const QRectF tile(s * 0.03, s * 0.03, s * 0.94, s * 0.94);
    QLinearGradient g(0, tile.top(), 0, tile.bottom());
    g.setColorAt(0, Look::DarkGreen.lighter(150));
    g.setColorAt(1, Look::DarkGreen);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(tile, s * 0.18, s * 0.18);
    drawMark(p, QRectF(s * 0.17, s * 0.13, s * 0.66, s * 0.74), Qt::white, Look::Green);
    return img;
}

} // namespace Pictures
