/*
 * Lets a widget take drags and drops on its owner's terms: all three events put the owner's
 * acceptsDrop and the dragged data to TGroupDrop::welcome, and a welcome drop is handed to onDrop.
 */
#include "merge_ui/DropArea.h"

#include <QDragEnterEvent>
#include <QDropEvent>

TDropArea::TDropArea(QWidget *parent) : QWidget(parent) {
    setAcceptDrops(true);
}

void TDropArea::dragEnterEvent(QDragEnterEvent *event) {
    if (!TGroupDrop::welcome(acceptsDrop, event->mimeData())) {
        event->ignore();
        return;
    }
    TGroupDrop::acceptAction(event);
}

void TDropArea::dragMoveEvent(QDragMoveEvent *event) {
    if (!TGroupDrop::welcome(acceptsDrop, event->mimeData())) {
        event->ignore();
        return;
    }
    TGroupDrop::acceptAction(event);
}

void TDropArea::dropEvent(QDropEvent *event) {
    // Asked again at the drop itself, as acceptsDrop may answer differently by now.
    if (!TGroupDrop::welcome(acceptsDrop, event->mimeData())) {
        event->ignore();
        return;
    }
    TGroupDrop::acceptAction(event);
    // The mime data is lent for the length of the event, so onDrop must use or copy it before it
    // returns.
    if (onDrop)
        onDrop(TGroupDrop{event->mimeData(), event->source(), nullptr});
}
