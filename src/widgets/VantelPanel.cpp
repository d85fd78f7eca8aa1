/*
 * Paints a bevelled panel with optional gradient, tiled background, image and caption, and lets
 * the user move, resize or click it with the left button. The setters store a value and request a
 * repaint or adjust mouse tracking; paintEvent then builds the picture from the back to the front.
 * A press decides between sizing, moving and clicking, in that order, and records the starting
 * point and geometry that the move handler works from until the release clears the state. For a
 * top-level panel, or one that moves its window, dragging is handed to the window system instead.
 */
#include "widgets/VantelPanel.h"

#include "widgets/VantelGraphics.h"

#include <QBitmap>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

TVantelPanel::TVantelPanel(QWidget *parent) : QWidget(parent) {
    // Copied once, so later palette changes do not alter the caption colour.
    fFontColor = palette().color(QPalette::WindowText);
}

void TVantelPanel::setCaption(const QString &caption) {
    fCaption = caption;
    update();
}

void TVantelPanel::setAlignment(TAlignment a) {
    fAlignment = a;
    update();
}

QColor TVantelPanel::Color() const {
    return palette().color(QPalette::Window);
}

// The colour is kept in the palette's Window role rather than in a field of its own, so Color()
// also follows palette changes made elsewhere.
void TVantelPanel::setColor(const QColor &c) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, c);
    setPalette(pal);
    update();
}

void TVantelPanel::setFontColor(const QColor &c) {
    fFontColor = c;
    update();
}

void TVantelPanel::setBevelOuter(TBevelCut b) {
    fBevelOuter = b;
    update();
}

void TVantelPanel::setBevelInner(TBevelCut b) {
    fBevelInner = b;
    update();
}

void TVantelPanel::setBevelWidth(int w) {
    // A bevel that is switched on is at least one pixel wide; bvNone is the way to have none.
    fBevelWidth = qMax(1, w);
    update();
}

void TVantelPanel::setGradient(int kind) {
    // Clamped to the range of TGradientKind, 0 to 4.
    fGradient = qBound(0, kind, 4);
    update();
}

void TVantelPanel::setGradientColor(const QColor &c) {
    fGradientColor = c;
    update();
}

void TVantelPanel::setInvertColors(bool i) {
    fInvertColors = i;
    update();
}

void TVantelPanel::setTransparent(bool t) {
    fTransparent = t;
    update();
}

void TVantelPanel::setImage(const QPixmap &image) {
    fImage = image;
    update();
}

void TVantelPanel::setImageAlign(TImageAlign a) {
    fImageAlign = a;
    update();
}

void TVantelPanel::setBackground(const QPixmap &background) {
    fBackground = background;
    update();
}

void TVantelPanel::setBackgroundTransparent(bool t) {
    fBackgroundTransparent = t;
    update();
}

void TVantelPanel::setBackgroundTransparentColor(const QColor &c) {
    fBackgroundTransparentColor = c;
    update();
}

void TVantelPanel::setCanMove(bool m) {
    fCanMove = m;
    updateTracking();
}

void TVantelPanel::setCanSize(bool s) {
    fCanSize = s;
    updateTracking();
    // Otherwise a resize cursor set while hovering would stay after sizing is switched off.
    if (!s)
        unsetCursor();
}

// Hover moves arrive only with tracking on, and they are needed just for the resize cursor. Moves
// with a button held arrive either way.
void TVantelPanel::updateTracking() {
    setMouseTracking(fCanSize);
}

// The space the bevels take on each side, equal to what paintEvent's frame3D calls cut from its
// rectangle: two bevels of width 2 take 4 pixels.
int TVantelPanel::bevelTotal() const {
    return (fBevelOuter != bvNone ? fBevelWidth : 0) + (fBevelInner != bvNone ? fBevelWidth : 0);
}

// Shrinks r by one pixel per ring, so the caller is left with the area inside the frame. The
// bottom and right lines come last and therefore own the two corners shared with the top and left
// lines.
static void frame3D(QPainter &p, QRect &r, const QColor &topLeft, const QColor &bottomRight, int width) {
    for (int i = 0; i < width; ++i) {
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
        r.adjust(1, 1, -1, -1);
    }
}

void TVantelPanel::paintEvent(QPaintEvent *) {
    QPainter p(this);
    QRect r = rect();
    const QColor highlight = Qt::white;
    const QColor shadow(160, 160, 160);
    // Outer before inner, as the second frame is drawn in the rectangle the first one left over.
    for (TBevelCut cut : {fBevelOuter, fBevelInner}) {
        if (cut == bvRaised)
            frame3D(p, r, highlight, shadow, fBevelWidth);
        else if (cut == bvLowered)
            frame3D(p, r, shadow, highlight, fBevelWidth);
    }
    // Transparency leaves out only the fill and the gradient; bevels, background, image and
    // caption are still painted.
    if (!fTransparent) {
        p.fillRect(r, Color());
        if (fGradient != gkNone && fGradientColor.isValid())
            GradientFill(p, r, Color(), fGradientColor, fGradient, fInvertColors);
    }

    if (!fBackground.isNull()) {
        // The mask is set on a copy, so fBackground keeps its pixels and a later change of the
        // transparent colour starts from the full picture.
        QPixmap tile = fBackground;
        if (fBackgroundTransparent)
            tile.setMask(tile.createMaskFromColor(fBackgroundTransparentColor, Qt::MaskInColor));
        p.drawTiledPixmap(rect(), tile);
    }

    const int bevel = bevelTotal();
    // Logical size, so that a high-density image is placed by the space it takes on the panel.
    const QSize is = fImage.isNull() ? QSize() : fImage.deviceIndependentSize().toSize();
    const bool imageLeft = fImageAlign == iaTopLeft || fImageAlign == iaLeft || fImageAlign == iaBottomLeft;
    const bool imageRight =
        fImageAlign == iaTopRight || fImageAlign == iaRight || fImageAlign == iaBottomRight;
    if (!fImage.isNull()) {
        int x = (width() - is.width()) / 2;
        if (imageLeft)
            x = 0;
        else if (imageRight)
            x = width() - is.width();
        int y = (height() - is.height()) / 2;
        if (fImageAlign == iaTopLeft || fImageAlign == iaTop || fImageAlign == iaTopRight)
            y = bevel;
        else if (fImageAlign == iaBottomLeft || fImageAlign == iaBottom || fImageAlign == iaBottomRight)
            y = height() - bevel - is.height();
        p.drawPixmap(x, y, fImage);
    }

    if (!fCaption.isEmpty()) {
        QRect tr = rect().adjusted(bevel, bevel, -bevel, -bevel);
        // Only an image at the left or right narrows the caption's area. With a bevel of 2 and a
        // left image 16 wide, the text area starts at 2 + 16 + 2 = 20. Centred images leave it
        // unchanged.
        if (!fImage.isNull() && imageLeft)
            tr.setLeft(tr.left() + is.width() + 2);
        if (!fImage.isNull() && imageRight)
            tr.setRight(tr.right() - is.width() - 2);
        int align = Qt::AlignVCenter | Qt::TextSingleLine;
        align |= fAlignment == taLeftJustify    ? Qt::AlignLeft
                 : fAlignment == taRightJustify ? Qt::AlignRight
                                                : Qt::AlignHCenter;
        p.setPen(fFontColor);
        p.drawText(tr, align, fCaption);
    }
}

// The zone reaches SizeMargin to both sides of each border line, and positions further out give no
// edges. Where the zones of opposite sides overlap on a small rectangle, left wins over right and
// top over bottom. One horizontal and one vertical edge together make a corner.
Qt::Edges TVantelPanel::EdgesAt(const QRect &r, const QPoint &pos, TAllowSize allowed) {
    Qt::Edges edges;
    if (!r.adjusted(-SizeMargin, -SizeMargin, SizeMargin, SizeMargin).contains(pos))
        return edges;
    if ((allowed & asLeft) && pos.x() <= r.left() + SizeMargin)
        edges |= Qt::LeftEdge;
    else if ((allowed & asRight) && pos.x() >= r.right() - SizeMargin)
        edges |= Qt::RightEdge;
    if ((allowed & asTop) && pos.y() <= r.top() + SizeMargin)
        edges |= Qt::TopEdge;
    else if ((allowed & asBottom) && pos.y() >= r.bottom() - SizeMargin)
        edges |= Qt::BottomEdge;
    return edges;
}

Qt::CursorShape TVantelPanel::CursorFor(Qt::Edges edges) {
    const bool h = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool v = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (h && v) {
        // Top left and bottom right lie on the falling diagonal, the other two corners on the
        // rising one. If the left edge is not set here, the right one must be.
        const bool main = (edges & Qt::LeftEdge) ? bool(edges & Qt::TopEdge) : bool(edges & Qt::BottomEdge);
        return main ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    if (h)
        return Qt::SizeHorCursor;
    if (v)
        return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}

// Without fCanSize there are no edges, so a press near the border is treated as a move or a click.
Qt::Edges TVantelPanel::SizeEdgesAt(const QPoint &pos) const {
    if (!fCanSize)
        return {};
    return EdgesAt(rect(), pos, fAllowSize);
}

// A panel laid out by its parent's layout is "aligned": the layout owns its
// place, so it does not move.
bool TVantelPanel::isAligned() const {
    // A window, or a panel whose parent has no layout, is free to move.
    if (isWindow() || !parentWidget() || !parentWidget()->layout())
        return false;
    return parentWidget()->layout()->indexOf(const_cast<TVantelPanel *>(this)) >= 0;
}

void TVantelPanel::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    const Qt::Edges edges = SizeEdgesAt(pos);
    const bool system = isWindow() || fMovesWindow;
    // Null as long as the window has no native handle, hence the checks before use.
    QWindow *handle = window()->windowHandle();
    if (edges) {
        if (system) {
            // The window system runs the resize from here on; fDrag stays None, so mouseMoveEvent
            // does not change the geometry as well.
            if (handle)
                handle->startSystemResize(edges);
        } else {
            fDrag = Drag::Size;
            fDragEdges = edges;
        }
    } else if (fCanMove && (system || !isAligned())) {
        if (system) {
            if (handle)
                handle->startSystemMove();
        } else {
            fDrag = Drag::Move;
        }
    } else {
        // Reached only if the press starts neither sizing nor moving, so a panel that can be moved
        // does not emit OnClick.
        fPressed = true;
    }
    // Global coordinates are used because the panel moves under the cursor, which would shift
    // local positions during the drag.
    fDragStartGlobal = event->globalPosition().toPoint();
    fDragStartGeometry = geometry();
    event->accept();
}

void TVantelPanel::mouseMoveEvent(QMouseEvent *event) {
    // The offset counts from the press, not from the last event, so clamping or skipped events do
    // not add up to an error.
    const QPoint delta = event->globalPosition().toPoint() - fDragStartGlobal;
    if (fDrag == Drag::Move) {
        move(fDragStartGeometry.topLeft() + delta);
    } else if (fDrag == Drag::Size) {
        QRect g = fDragStartGeometry;
        // At least one pixel remains between the sizing zones of opposite edges, even if the
        // widget's own minimum is smaller.
        const int minW = qMax(minimumWidth(), 2 * SizeMargin + 1);
        const int minH = qMax(minimumHeight(), 2 * SizeMargin + 1);
        // The opposite edge stays put and the dragged one stops at the minimum. QRect's right is
        // inclusive: with right 109 and minW 40, left stops at 109 + 1 - 40 = 70, which leaves
        // columns 70 to 109, 40 pixels.
        if (fDragEdges & Qt::LeftEdge)
            g.setLeft(qMin(g.left() + delta.x(), g.right() + 1 - minW));
        if (fDragEdges & Qt::RightEdge)
            g.setRight(qMax(g.right() + delta.x(), g.left() - 1 + minW));
        if (fDragEdges & Qt::TopEdge)
            g.setTop(qMin(g.top() + delta.y(), g.bottom() + 1 - minH));
        if (fDragEdges & Qt::BottomEdge)
            g.setBottom(qMax(g.bottom() + delta.y(), g.top() - 1 + minH));
        setGeometry(g);
    } else if (fCanSize && !(event->buttons() & Qt::LeftButton)) {
        const Qt::Edges edges = SizeEdgesAt(event->position().toPoint());
        if (edges)
            setCursor(CursorFor(edges));
        else
            unsetCursor();
    }
    QWidget::mouseMoveEvent(event);
}

void TVantelPanel::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // A click needs the press and the release on the panel; dragging off before letting go cancels
    // it.
    const bool click = fPressed && rect().contains(event->position().toPoint());
    fDrag = Drag::None;
    fPressed = false;
    // Emitted last, with the drag and press state already cleared, so a handler that opens a
    // dialog or starts new mouse input finds none of it left over.
    if (click)
        emit OnClick();
}

void TVantelPanel::leaveEvent(QEvent *event) {
    // During a drag the pointer may briefly run ahead of the panel, and the resize cursor should
    // survive that.
    if (fDrag == Drag::None && fCanSize)
        unsetCursor();
    QWidget::leaveEvent(event);
}
