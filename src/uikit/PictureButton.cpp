/*
 * Paints one of three pictures by mouse state; the enter and leave events keep the hover flag and
 * ask for a repaint.
 */
#include "uikit/PictureButton.h"

#include <QPainter>

TPictureButton::TPictureButton(const QPixmap &normal, const QPixmap &hot, const QPixmap &pressed,
                               QWidget *parent)
    : QAbstractButton(parent), normal_(normal), hot_(hot), pressed_(pressed) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    // Sizes are in logical pixels: an 80 x 50 picture with a pixel ratio of 2 makes a 40 x 25
    // button.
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
