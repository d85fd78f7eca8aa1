#include "merge_ui/StringGrid.h"

#include <QApplication>
#include <QLineEdit>

void TStringGrid::commitEditor() {
    if (state() != QAbstractItemView::EditingState)
        return;
    // The editor sits on the viewport; with the focus elsewhere (a click on
    // a button, or no active window) it is found there.
    QWidget *editor = QApplication::focusWidget();
    if (!editor || editor->parentWidget() != viewport()) {
        editor = nullptr;
        for (QWidget *w : viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (!w->isHidden())
                editor = w;
    }
    if (editor) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}
