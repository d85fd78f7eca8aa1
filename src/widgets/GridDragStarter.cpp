/*
 * Watches the viewport's mouse events and turns a left press followed by a long enough move into a
 * drag. The press sets armed_ and start_, and a release or a started drag disarms it.
 */
#include "widgets/GridDragStarter.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>

TGridDragStarter::TGridDragStarter(QAbstractItemView *view, QString mimeType, std::function<int()> key)
    : QObject(view), view_(view), viewport_(view->viewport()), mimeType_(std::move(mimeType)),
      key_(std::move(key)) {
    view_->viewport()->installEventFilter(this);
}

bool TGridDragStarter::eventFilter(QObject *watched, QEvent *event) {
    if (watched != viewport_)
        return false;
    // Presses and releases pass on unconsumed, so the list still selects the row whose key key_()
    // is asked for later.
    if (event->type() == QEvent::MouseButtonPress) {
        auto *e = static_cast<QMouseEvent *>(event);
        armed_ = e->button() == Qt::LeftButton;
        start_ = e->position().toPoint();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        armed_ = false;
    } else if (event->type() == QEvent::MouseMove && armed_) {
        auto *e = static_cast<QMouseEvent *>(event);
        const QPoint pos = e->position().toPoint();
        if (!(e->buttons() & Qt::LeftButton) || !view_->viewport()->rect().contains(pos) ||
            (pos - start_).manhattanLength() < QApplication::startDragDistance())
            return false;
        const int key = key_();
        if (key <= 0)
            return false;
        // Disarmed before exec(), which runs its own event loop until the drop, so the finished
        // drag leaves no press behind to start another.
        armed_ = false;
        auto *drag = new QDrag(view_);
        auto *mime = new QMimeData;
        mime->setData(mimeType_, QByteArray::number(key));
        drag->setMimeData(mime);
        drag->exec(Qt::MoveAction);
        return true;
    }
    return false;
}
