#pragma once

#include <QTableWidget>

// The one-column grid of the choice; the open editor's text can be taken
// over before the choice is read.
class TStringGrid : public QTableWidget {
    Q_OBJECT
public:
    using QTableWidget::QTableWidget;
    // Writes an open editor's text into its cell and closes the editor.
    void commitEditor();
};
