#pragma once

#include "uikit/PictureLabel.h"

#include <QPixmap>

// One picture with several looks: a title bar tab (idle, hovered, current)
// or a window button (idle, hot). The look changes by swapping the pixmap,
// never by showing and hiding widgets under the mouse: each show or hide
// there makes Qt send synthetic enter and leave events, which would come
// back into the handlers that did it.
class TStatePicture : public TPictureLabel {
    Q_OBJECT
public:
    enum TLook { Idle, Hovered, Current };

    explicit TStatePicture(QWidget *parent = nullptr);

    void setLookPixmap(TLook look, const QPixmap &pm);
    // The current tab; a picture without a current look shows its hovered one.
    void setCurrent(bool current);
    bool isCurrent() const { return current_; }
    bool isHovered() const { return hovered_; }
    TLook look() const;
    // Takes the hover from where the cursor really is: after a menu, a
    // minimised window or a modal dialog no leave event may have come.
    void syncHover();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setHovered(bool hovered);
    void refresh();

    QPixmap pixmaps_[3];
    bool current_ = false;
    bool hovered_ = false;
};
