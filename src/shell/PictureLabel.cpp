/*
 * Gives pictures mouse behaviour: a label that reports hovering and clicks, a label that swaps its
 * pixmap by state, and a button painted from three pixmaps. In the state label each change of
 * hover, current flag or pixmap ends in refresh(), which shows what look() selects. The button
 * keeps only a hover flag and chooses its pixmap when it paints.
 */
#include "shell/PictureLabel.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

TPictureLabel::TPictureLabel(QWidget *parent) : QLabel(parent) {}

void TPictureLabel::enterEvent(QEnterEvent *event) {
    QLabel::enterEvent(event);
    emit mouseEntered();
}

void TPictureLabel::leaveEvent(QEvent *event) {
    QLabel::leaveEvent(event);
    emit mouseLeft();
}

void TPictureLabel::mousePressEvent(QMouseEvent *event) {
    // Only the left button arms a click, but mousePressed goes out for every button.
    if (event->button() == Qt::LeftButton)
        pressed_ = true;
    emit mousePressed(event);
}

void TPictureLabel::mouseReleaseEvent(QMouseEvent *event) {
    // A click is a press and release of the left button over the picture.
    const bool wasPressed = pressed_;
    // The release of any button ends the press, so letting go of the right one while the left is
    // held cancels the click.
    pressed_ = false;
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

TStatePicture::TStatePicture(QWidget *parent) : TPictureLabel(parent) {
    setCursor(Qt::PointingHandCursor);
}

void TStatePicture::setLookPixmap(TLook look, const QPixmap &pm) {
    pixmaps_[look] = pm;
    refresh();
}

void TStatePicture::setCurrent(bool current) {
    current_ = current;
    refresh();
}

TStatePicture::TLook TStatePicture::look() const {
    // Hovering wins over being current, and a current picture without a pixmap of its own borrows
    // the hovered one.
    if (hovered_)
        return Hovered;
    return current_ ? (pixmaps_[Current].isNull() ? Hovered : Current) : Idle;
}

void TStatePicture::syncHover() {
    // Reads the real pointer position instead of relying on enter and leave events; a hidden
    // picture counts as not hovered.
    setHovered(isVisible() && rect().contains(mapFromGlobal(QCursor::pos())));
}

void TStatePicture::enterEvent(QEnterEvent *event) {
    // Set before the base class emits mouseEntered, so its listeners already find the new look.
    setHovered(true);
    TPictureLabel::enterEvent(event);
}

void TStatePicture::leaveEvent(QEvent *event) {
    setHovered(false);
    TPictureLabel::leaveEvent(event);
}

void TStatePicture::setHovered(bool hovered) {
    hovered_ = hovered;
    refresh();
}

void TStatePicture::refresh() {
    const QPixmap &pm = pixmaps_[look()];
    // Equal cache keys mean the same pixmap, so setting it again would be wasted work.
    if (pixmap().cacheKey() != pm.cacheKey())
        setPixmap(pm);
}

TPictureButton::TPictureButton(const QPixmap &normal, const QPixmap &hot, const QPixmap &pressed,
                               QWidget *parent)
    : QAbstractButton(parent), normal_(normal), hot_(hot), pressed_(pressed) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    // Size in logical pixels: a 64 by 64 pixmap with a pixel ratio of 2 makes a 32 by 32 button.
    setFixedSize(normal.deviceIndependentSize().toSize());
}

QSize TPictureButton::sizeHint() const {
    return normal_.deviceIndependentSize().toSize();
}

void TPictureButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.drawPixmap(rect(), isDown() ? pressed_ : hover_ ? hot_ : normal_);
}

void TPictureButton::enterEvent(QEnterEvent *event) {
    hover_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TPictureButton::leaveEvent(QEvent *event) {
    hover_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}
