#pragma once

#include "merge_ui/GroupDrop.h"

#include <QTreeView>

#include <functional>

class TGroupTreeModel;

// The group tree: a multi-select tree that takes dropped files and nodes
// and hands them to its owner.
class TGroupTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TGroupTreeView(QWidget *parent = nullptr);

    TGroupTreeModel *groupModel() const;
    // Whether a drop is welcome (false while work runs), and what it does.
    std::function<bool(const QMimeData *)> acceptsDrop;
    std::function<void(const TGroupDrop &)> onDrop;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
};
