/*
 * Builds the title strip of a borderless window from two nested panels and turns presses on the
 * inner one into window moves. The strip watches its child through an event filter, so the child
 * needs no class of its own. A left press first asks the platform to move the window; when that is
 * refused, the filter moves the window itself until the button is released. The close button only
 * emits closeClicked and leaves the rest to whoever is connected.
 */
#include "shell/TitleStrip.h"

#include "shell/Look.h"
#include "shell/PictureLabel.h"
#include "shell/Pictures.h"

#include <QLabel>
#include <QMouseEvent>
#include <QWindow>

bool startWindowMove(QWidget *window) {
    QWindow *handle = window ? window->window()->windowHandle() : nullptr;
    return handle && handle->startSystemMove();
}

namespace {
void paintWith(QWidget *w, const QColor &c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, c);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}
} // namespace

TTitleStrip::TTitleStrip(const QString &caption, bool closeButton, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("NamePanel"));
    setFixedHeight(26);
    paintWith(this, Look::DarkGreen);

    child_ = new QWidget(this);
    child_->setObjectName(QStringLiteral("NameChildPanel"));
    paintWith(child_, Look::Green);
    child_->installEventFilter(this);

    caption_ = new QLabel(caption, child_);
    caption_->setAlignment(Qt::AlignCenter);
    // The label covers the whole of child_, so presses must pass through it to reach the panel the
    // event filter watches.
    caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    f.setBold(true);
    caption_->setFont(f);
    QPalette pal = caption_->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    caption_->setPalette(pal);

    if (closeButton) {
        close_ = new TPictureButton(Pictures::closeButton(Pictures::ButtonLook::Normal),
                                    Pictures::closeButton(Pictures::ButtonLook::Hot),
                                    Pictures::closeButton(Pictures::ButtonLook::Pressed), child_);
        close_->setObjectName(QStringLiteral("JvCloseButton"));
        connect(close_, &QAbstractButton::clicked, this, &TTitleStrip::closeClicked);
    }
}

void TTitleStrip::resizeEvent(QResizeEvent *) {
    // One pixel less than the strip's own height, which leaves a dark green line under the green
    // panel.
    child_->setGeometry(0, 0, width(), 25);
    caption_->setGeometry(child_->rect());
    if (close_)
        close_->move(width() - close_->width(), 0);
}

bool TTitleStrip::eventFilter(QObject *watched, QEvent *event) {
    if (watched != child_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::LeftButton)
            return false;
        manualDrag_ = !startWindowMove(this);
        // The cursor's offset inside the window stays the same during a drag. A press at (500,
        // 300) with the window at (450, 290) gives (50, 10); moving to (520, 310) then puts the
        // window at (470, 300).
        dragOffset_ = me->globalPosition().toPoint() - window()->pos();
        return true;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (manualDrag_ && (me->buttons() & Qt::LeftButton))
            window()->move(me->globalPosition().toPoint() - dragOffset_);
        return manualDrag_;
    }
    case QEvent::MouseButtonRelease:
        manualDrag_ = false;
        return false;
    default:
        return false;
    }
}
