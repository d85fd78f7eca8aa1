#include "shell/PictureLabel.h"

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
    if (event->button() == Qt::LeftButton)
        pressed_ = true;
    emit mousePressed(event);
}

void TPictureLabel::mouseReleaseEvent(QMouseEvent *event) {
    // A click is a press and release of the left button over the picture.
    const bool wasPressed = pressed_;
    pressed_ = false;
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

TPictureButton::TPictureButton(const QPixmap &normal, const QPixmap &hot, const QPixmap &pressed,
                               QWidget *parent)
    : QAbstractButton(parent), normal_(normal), hot_(hot), pressed_(pressed) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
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
