#pragma once

#include <QWidget>

// What shows through where a grid, a page or a card is hidden: the product
// mark, faint, drawn to the size of its place.
class TPlaceholder : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};
