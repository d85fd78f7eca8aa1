#pragma once

#include <QTreeView>
#include <QWidget>

#include <functional>

class QMimeData;
class QStandardItem;
class TGroupTreeModel;

// What a drop brings and where it falls. Files come from the desktop's file
// manager or the file browser (text/uri-list); nodes from this tree.
struct TGroupDrop {
    const QMimeData *mime = nullptr;
    QObject *source = nullptr;       // the dragging widget of this program, or null
    QStandardItem *target = nullptr; // the node under the pointer, or null
};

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

// A panel (or picture) that takes drops: the group panel and the bin.
class TDropArea : public QWidget {
    Q_OBJECT
public:
    explicit TDropArea(QWidget *parent = nullptr);

    std::function<bool(const QMimeData *)> acceptsDrop;
    std::function<void(const TGroupDrop &)> onDrop;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};
