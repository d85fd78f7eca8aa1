/*
 * Paints the tree's icons and two panel backgrounds into pixmaps, so no image files are needed.
 * The icon functions draw a folder or a page on a small transparent square and let badge() put the
 * state mark on top; treeImages() lists the results in the order the tree counts on. The
 * backgrounds take the panel's size, start from canvas() and scale their drawing to the shorter
 * side up to a limit. Nothing is kept between calls.
 */
#include "merge_ui/MergePictures.h"

#include "uikit/Look.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// The badge is placed from this size, but the folder and page use fixed coordinates made for 18
// pixels, so changing it means redrawing them too.
constexpr int Icon = 18;

// Draws over what is already there and changes the painter's pen and brush, so callers do it last.
// State 0 and unknown states get no mark.
void badge(QPainter &p, int state) {
    // The lower right corner, from (8, 8) to (18, 18).
    const QRectF r(Icon - 10, Icon - 10, 10, 10);
    switch (state) {
    case 1: // correct: green tick
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 150, 0));
        p.drawEllipse(r);
        p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // With that square the tick runs (10.5, 13), (12.5, 15.5), (16, 10.5).
        p.drawPolyline(QPolygonF({QPointF(r.left() + 2.5, r.center().y()),
                                  QPointF(r.center().x() - 0.5, r.bottom() - 2.5),
                                  QPointF(r.right() - 2, r.top() + 2.5)}));
        break;
    case 2: // incorrect: red cross
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(210, 0, 0));
        p.drawEllipse(r);
        p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(r.topLeft() + QPointF(3, 3), r.bottomRight() - QPointF(3, 3));
        p.drawLine(QPointF(r.right() - 3, r.top() + 3), QPointF(r.left() + 3, r.bottom() - 3));
        break;
    case 3: // missing: grey question
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(128, 128, 128));
        p.drawEllipse(r);
        p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
        // A single slanted stroke, where the incorrect state has two that cross.
        p.drawLine(r.topLeft() + QPointF(3, 3), r.bottomRight() - QPointF(3, 3));
        break;
    default:
        break;
    }
}

QIcon groupIcon(int state) {
    QPixmap pm(Icon, Icon);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor body = state == 3 ? QColor(170, 170, 170) : Look::Green;
    p.setPen(QPen(Look::DarkGreen, 1));
    // The darker tab goes first so that the folder's front, starting at 5.5, covers its lower
    // part. The half coordinates centre the one-pixel outline on whole pixels and keep it sharp.
    p.setBrush(body.darker(115));
    p.drawRoundedRect(QRectF(1.5, 3.5, 8, 4), 1, 1);
    p.setBrush(body);
    p.drawRoundedRect(QRectF(1.5, 5.5, 15, 10), 1.5, 1.5);
    badge(p, state);
    return QIcon(pm);
}

QIcon fileIcon(int state) {
    QPixmap pm(Icon, Icon);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath page;
    page.moveTo(3.5, 1.5);
    page.lineTo(10.5, 1.5);
    // The slanted edge from (10.5, 1.5) is the page's cut corner.
    page.lineTo(14.5, 5.5);
    page.lineTo(14.5, 16.5);
    page.lineTo(3.5, 16.5);
    page.closeSubpath();
    p.setPen(QPen(state == 3 ? QColor(150, 150, 150) : Look::DarkGreen, 1));
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.setPen(QPen(state == 3 ? QColor(190, 190, 190) : Look::Green, 1));
    // Three text lines, at y = 7, 10 and 13.
    for (int y = 7; y <= 13; y += 3)
        p.drawLine(QPointF(5.5, y + 0.5), QPointF(12.5, y + 0.5));
    badge(p, state);
    return QIcon(pm);
}

// At least one pixel each way: a panel not yet laid out may have size 0, and QPainter cannot paint
// on a null pixmap.
QPixmap canvas(int w, int h, const QColor &fill) {
    QPixmap pm(qMax(1, w), qMax(1, h));
    pm.fill(fill);
    return pm;
}
} // namespace

// Groups fill places 0 to 3 and files 4 to 7; a missing file is 4 × 1 + 3 = 7. The order of the
// two loops must stay.
QList<QIcon> MergePictures::treeImages() {
    QList<QIcon> images;
    for (int s = 0; s < 4; ++s)
        images << groupIcon(s);
    for (int s = 0; s < 4; ++s)
        images << fileIcon(s);
    return images;
}

QPixmap MergePictures::groupsBackground(int width, int height) {
    QPixmap pm = canvas(width, height, Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Sits 16 pixels above the middle to leave room for the text under the frame.
    const QPointF c(width / 2.0, height / 2.0 - 16);
    // Half the frame's width: a 400 by 300 panel gives 105, and from about 343 pixels on the
    // shorter side it stays at 120.
    const qreal s = qMin<qreal>(qMin(width, height) * 0.35, 120);
    p.setPen(QPen(QColor(200, 220, 202), 3, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(c.x() - s, c.y() - s * 0.7, 2 * s, 1.4 * s), 10, 10);
    p.setPen(QPen(Look::Green, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(c.x(), c.y() - s * 0.4), QPointF(c.x(), c.y() + s * 0.3));
    p.drawPolyline(QPolygonF({QPointF(c.x() - s * 0.2, c.y() + s * 0.1), QPointF(c.x(), c.y() + s * 0.3),
                              QPointF(c.x() + s * 0.2, c.y() + s * 0.1)}));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    p.setFont(f);
    p.setPen(QColor(120, 140, 122));
    // The frame ends 0.7 s below the centre and the text starts at 0.8 s, so they do not touch at
    // any size.
    p.drawText(QRectF(0, c.y() + s * 0.8, width, 40), Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("Przeciągnij tutaj pliki JPK lub wybierz „Dodaj”"));
    return pm;
}

QPixmap MergePictures::parserBackground(int width, int height) {
    QPixmap pm = canvas(width, height, Look::Light);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Grows with the shorter side and stops at 90, reached at 300 pixels.
    const qreal s = qMin<qreal>(qMin(width, height) * 0.3, 90);
    const QRectF page(width / 2.0 - s * 0.4, height / 2.0 - s * 0.55, s * 0.8, s * 1.1);
    p.setPen(QPen(QColor(200, 210, 201), 2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(page, 4, 4);
    p.setPen(QPen(QColor(210, 230, 212), 3, Qt::SolidLine, Qt::RoundCap));
    for (int i = 1; i <= 5; ++i) {
        // Dividing by 6.5 puts the fifth line at about 77% of the page's height, leaving a margin
        // below. Even lines end earlier than odd ones, like ragged text.
        const qreal y = page.top() + page.height() * i / 6.5;
        p.drawLine(QPointF(page.left() + s * 0.12, y), QPointF(page.right() - s * (i % 2 ? 0.12 : 0.3), y));
    }
    return pm;
}
