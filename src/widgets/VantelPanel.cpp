#include "widgets/VantelPanel.h"

#include "widgets/VantelGraphics.h"

#include <QBitmap>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

TVantelPanel::TVantelPanel(QWidget *parent) : QWidget(parent) {
    fontColor_ = palette().color(QPalette::WindowText);
}

void TVantelPanel::setCaption(const QString &caption) {
    caption_ = caption;
    update();
}

void TVantelPanel::setAlignment(TAlignment a) {
    alignment_ = a;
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
    fontColor_ = c;
    update();
}

void TVantelPanel::setBevelOuter(TBevelCut b) {
    bevelOuter_ = b;
    update();
}

void TVantelPanel::setBevelInner(TBevelCut b) {
    bevelInner_ = b;
    update();
}

void TVantelPanel::setBevelWidth(int w) {
    bevelWidth_ = qMax(1, w);
    update();
}

void TVantelPanel::setGradient(int kind) {
    gradient_ = qBound(0, kind, 4);
    update();
}

void TVantelPanel::setGradientColor(const QColor &c) {
    gradientColor_ = c;
    update();
}

void TVantelPanel::setInvertColors(bool i) {
    invertColors_ = i;
    update();
}

void TVantelPanel::setTransparent(bool t) {
    transparent_ = t;
    update();
}

void TVantelPanel::setImage(const QPixmap &image) {
    image_ = image;
    update();
}

void TVantelPanel::setImageAlign(TImageAlign a) {
    imageAlign_ = a;
    update();
}

void TVantelPanel::setBackground(const QPixmap &background) {
    background_ = background;
    update();
}

void TVantelPanel::setBackgroundTransparent(bool t) {
    backgroundTransparent_ = t;
    update();
}

void TVantelPanel::setBackgroundTransparentColor(const QColor &c) {
    backgroundTransparentColor_ = c;
    update();
}

void TVantelPanel::setCanMove(bool m) {
    canMove_ = m;
    updateTracking();
}

void TVantelPanel::setCanSize(bool s) {
    canSize_ = s;
    updateTracking();
    if (!s)
        unsetCursor();
}

void TVantelPanel::updateTracking() {
    setMouseTracking(canSize_);
}

int TVantelPanel::bevelTotal() const {
    return (bevelOuter_ != bvNone ? bevelWidth_ : 0) + (bevelInner_ != bvNone ? bevelWidth_ : 0);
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
    for (TBevelCut cut : {bevelOuter_, bevelInner_}) {
        if (cut == bvRaised)
            frame3D(p, r, highlight, shadow, bevelWidth_);
        else if (cut == bvLowered)
            frame3D(p, r, shadow, highlight, bevelWidth_);
    }
    if (!transparent_) {
        p.fillRect(r, Color());
        if (gradient_ != gkNone && gradientColor_.isValid())
            GradientFill(p, r, Color(), gradientColor_, gradient_, invertColors_);
    }

    if (!background_.isNull()) {
        QPixmap tile = background_;
        if (backgroundTransparent_)
            tile.setMask(tile.createMaskFromColor(backgroundTransparentColor_, Qt::MaskInColor));
        p.drawTiledPixmap(rect(), tile);
    }

    const int bevel = bevelTotal();
    const QSize is = image_.isNull() ? QSize() : image_.deviceIndependentSize().toSize();
    const bool imageLeft = imageAlign_ == iaTopLeft || imageAlign_ == iaLeft || imageAlign_ == iaBottomLeft;
    const bool imageRight =
        imageAlign_ == iaTopRight || imageAlign_ == iaRight || imageAlign_ == iaBottomRight;
    if (!image_.isNull()) {
        int x = (width() - is.width()) / 2;
        if (imageLeft)
            x = 0;
        else if (imageRight)
            x = width() - is.width();
        int y = (height() - is.height()) / 2;
        if (imageAlign_ == iaTopLeft || imageAlign_ == iaTop || imageAlign_ == iaTopRight)
            y = bevel;
        else if (imageAlign_ == iaBottomLeft || imageAlign_ == iaBottom || imageAlign_ == iaBottomRight)
            y = height() - bevel - is.height();
        p.drawPixmap(x, y, image_);
    }

    if (!caption_.isEmpty()) {
        QRect tr = rect().adjusted(bevel, bevel, -bevel, -bevel);
        if (!image_.isNull() && imageLeft)
            tr.setLeft(tr.left() + is.width() + 2);
        if (!image_.isNull() && imageRight)
            tr.setRight(tr.right() - is.width() - 2);
        int align = Qt::AlignVCenter | Qt::TextSingleLine;
        align |= alignment_ == taLeftJustify    ? Qt::AlignLeft
                 : alignment_ == taRightJustify ? Qt::AlignRight
                                                : Qt::AlignHCenter;
        p.setPen(fontColor_);
        p.drawText(tr, align, caption_);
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

Qt::Edges TVantelPanel::SizeEdgesAt(const QPoint &pos) const {
    if (!canSize_)
        return {};
    return EdgesAt(rect(), pos, allowSize_);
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
    const bool system = isWindow() || movesWindow_;
    QWindow *handle = window()->windowHandle();
    if (edges) {
        if (system) {
            if (handle)
                handle->startSystemResize(edges);
        } else {
            fDrag = Drag::Size;
            dragEdges_ = edges;
        }
    } else if (canMove_ && (system || !isAligned())) {
        if (system) {
            if (handle)
                handle->startSystemMove();
        } else {
            fDrag = Drag::Move;
        }
    } else {
        pressed_ = true;
    }
    dragStartGlobal_ = event->globalPosition().toPoint();
    dragStartGeometry_ = geometry();
    event->accept();
}

void TVantelPanel::mouseMoveEvent(QMouseEvent *event) {
    const QPoint delta = event->globalPosition().toPoint() - dragStartGlobal_;
    if (fDrag == Drag::Move) {
        move(dragStartGeometry_.topLeft() + delta);
    } else if (fDrag == Drag::Size) {
        QRect g = dragStartGeometry_;
        const int minW = qMax(minimumWidth(), 2 * SizeMargin + 1);
        const int minH = qMax(minimumHeight(), 2 * SizeMargin + 1);
        if (dragEdges_ & Qt::LeftEdge)
            g.setLeft(qMin(g.left() + delta.x(), g.right() + 1 - minW));
        if (dragEdges_ & Qt::RightEdge)
            g.setRight(qMax(g.right() + delta.x(), g.left() - 1 + minW));
        if (dragEdges_ & Qt::TopEdge)
            g.setTop(qMin(g.top() + delta.y(), g.bottom() + 1 - minH));
        if (dragEdges_ & Qt::BottomEdge)
            g.setBottom(qMax(g.bottom() + delta.y(), g.top() - 1 + minH));
        setGeometry(g);
    } else if (canSize_ && !(event->buttons() & Qt::LeftButton)) {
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
    const bool click = pressed_ && rect().contains(event->position().toPoint());
    fDrag = Drag::None;
    pressed_ = false;
    if (click)
        emit OnClick();
}

void TVantelPanel::leaveEvent(QEvent *event) {
    if (fDrag == Drag::None && canSize_)
        unsetCursor();
    QWidget::leaveEvent(event);
}
