#pragma once

#include <functional>

class QDropEvent;
class QMimeData;
class QObject;
class QStandardItem;

// What a drop brings and where it falls. Files come from the desktop's file
// manager or the file browser (text/uri-list); nodes from the group tree.
struct TGroupDrop {
    const QMimeData *mime = nullptr;
    QObject *source = nullptr;       // the dragging widget of this program, or null
    QStandardItem *target = nullptr; // the node under the pointer, or null

    // Whether accepts (none: anything) welcomes the mime data.
    static bool welcome(const std::function<bool(const QMimeData *)> &accepts, const QMimeData *mime);
    // Copy and link drops from the desktop; moves inside the program.
    static void acceptAction(QDropEvent *event);
};
