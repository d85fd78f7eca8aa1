#include "merge_ui/GroupTreeView.h"

#include "merge/GroupTreeModel.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

TGroupTreeView::TGroupTreeView(QWidget *parent) : QTreeView(parent) {
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    // F2 renames a group (files cannot be edited).
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    setIndentation(35);
    setUniformRowHeights(true);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    setFont(f);
}

TGroupTreeModel *TGroupTreeView::groupModel() const {
    return qobject_cast<TGroupTreeModel *>(model());
}

void TGroupTreeView::dragEnterEvent(QDragEnterEvent *event) {
    if (!TGroupDrop::welcome(acceptsDrop, event->mimeData())) {
        event->ignore();
        return;
    }
    TGroupDrop::acceptAction(event);
}

void TGroupTreeView::dragMoveEvent(QDragMoveEvent *event) {
    if (!TGroupDrop::welcome(acceptsDrop, event->mimeData())) {
        event->ignore();
        return;
    }
    // Keep the default auto-scroll and indicator, but decide ourselves.
    QTreeView::dragMoveEvent(event);
    TGroupDrop::acceptAction(event);
}

void TGroupTreeView::dropEvent(QDropEvent *event) {
    if (!TGroupDrop::welcome(acceptsDrop, event->mimeData())) {
        event->ignore();
        return;
    }
    TGroupDrop drop;
    drop.mime = event->mimeData();
    drop.source = event->source();
    if (TGroupTreeModel *m = groupModel())
        drop.target = m->itemFromIndex(indexAt(event->position().toPoint()));
    TGroupDrop::acceptAction(event);
    // The view must not move rows itself: the owner does what the drop means.
    setState(NoState);
    if (onDrop)
        onDrop(drop);
}

void TGroupTreeView::startDrag(Qt::DropActions supportedActions) {
    const QModelIndexList indexes = selectedIndexes();
    if (indexes.isEmpty() || !model())
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(model()->mimeData(indexes));
    // Copy only: whatever the drop does to the tree, the owner does it.
    drag->exec(supportedActions | Qt::CopyAction, Qt::CopyAction);
}
