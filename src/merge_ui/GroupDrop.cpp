/*
 * Tests dragged mime data against an optional filter and picks the drop action to accept.
 */
#include "merge_ui/GroupDrop.h"

#include <QDropEvent>

bool TGroupDrop::welcome(const std::function<bool(const QMimeData *)> &accepts, const QMimeData *mime) {
    return mime && (!accepts || accepts(mime));
}

void TGroupDrop::acceptAction(QDropEvent *event) {
    const Qt::DropActions possible = event->possibleActions();
    // source() is null for another program's drag, so a copy is tried first there.
    if (event->source() && (possible & Qt::MoveAction))
        event->setDropAction(Qt::MoveAction);
    else if (possible & Qt::CopyAction)
        event->setDropAction(Qt::CopyAction);
    else if (possible & Qt::LinkAction)
        event->setDropAction(Qt::LinkAction);
    event->accept();
}
