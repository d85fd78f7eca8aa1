/*
 * Keeps one pixmap per look and derives the look from the hovered_ and current_ flags. Changes to
 * the flags or pixmaps end in refresh, which swaps the shown pixmap only when its cache key
 * differs.
 */
#include "uikit/StatePicture.h"

#include <QCursor>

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

// Hover wins over current, so the current tab under the mouse shows its hovered picture.
TStatePicture::TLook TStatePicture::look() const {
    if (hovered_)
        return Hovered;
    return current_ ? (pixmaps_[Current].isNull() ? Hovered : Current) : Idle;
}

void TStatePicture::syncHover() {
    setHovered(isVisible() && rect().contains(mapFromGlobal(QCursor::pos())));
}

void TStatePicture::enterEvent(QEnterEvent *event) {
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
    if (pixmap().cacheKey() != pm.cacheKey())
        setPixmap(pm);
}
