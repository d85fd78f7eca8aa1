#pragma once

#include "merge_ui/GroupDrop.h"

#include <QWidget>

#include <functional>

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
