/*
 * Builds a two-layer title strip and offers a helper that starts a system move. The inner panel
 * carries the caption, the dragging and the optional close button, whose click is passed on as
 * closeClicked for the owner to act on.
 */
#include "uikit/TitleStrip.h"

#include "uikit/Look.h"
#include "uikit/PictureButton.h"
#include "uikit/PictureLabel.h"
#include "uikit/Pictures.h"

#include <QWindow>

bool startWindowMove(QWidget *window) {
    // windowHandle is null until the window has a native handle, so a move asked for earlier
    // returns false, as does a null widget.
    QWindow *handle = window ? window->window()->windowHandle() : nullptr;
    return handle && handle->startSystemMove();
}

TTitleStrip::TTitleStrip(const QString &caption, bool closeButton, QWidget *parent) : TVantelPanel(parent) {
    setObjectName(QStringLiteral("NamePanel"));
    setFixedHeight(26);
    setBevelOuter(bvNone);
    setColor(Look::DarkGreen);

    child_ = new TVantelPanel(this);
    child_->setObjectName(QStringLiteral("NameChildPanel"));
    child_->setBevelOuter(bvNone);
    child_->setColor(Look::Green);
    child_->setCaption(caption);
    child_->setFontColor(Qt::white);
    QFont f(QStringLiteral("Tahoma"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(13);
    f.setBold(true);
    child_->setFont(f);
    // The strip drags its window.
    child_->setCanMove(true);
    child_->setMovesWindow(true);

    if (closeButton) {
        close_ = new TPictureButton(Pictures::closeButton(Pictures::ButtonLook::Normal),
                                    Pictures::closeButton(Pictures::ButtonLook::Hot),
                                    Pictures::closeButton(Pictures::ButtonLook::Pressed), child_);
        close_->setObjectName(QStringLiteral("JvCloseButton"));
        connect(close_, &QAbstractButton::clicked, this, &TTitleStrip::closeClicked);
    }
}

void TTitleStrip::resizeEvent(QResizeEvent *event) {
    TVantelPanel::resizeEvent(event);
    // One pixel less than the strip's 26, so a dark green row shows below. The button sits at the
    // right edge: 20 wide in a strip of 300, it goes to x = 280.
    child_->setGeometry(0, 0, width(), 25);
    if (close_)
        close_->move(width() - close_->width(), 0);
}
