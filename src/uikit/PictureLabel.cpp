/*
 * Turns mouse events into signals, remembering a left press until the next release to tell a click
 * from a stray release.
 */
#include "uikit/PictureLabel.h"

#include <QMouseEvent>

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
    // Sent for every button, unlike clicked. QLabel's handler isn't called, as it could pass the
    // event on to the parent.
    emit mousePressed(event);
}

void TPictureLabel::mouseReleaseEvent(QMouseEvent *event) {
    // A click is a press and release of the left button over the picture.
    const bool wasPressed = pressed_;
    pressed_ = false;
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}
