#pragma once

#include <QHeaderView>

class TVantelDBGrid;

// The grid's titles (horizontal) and record indicator (vertical): shaded
// fixed cells, the sort position and arrow in a title, the indicator's
// arrow at the current row, the column menu on a right click.
class TVantelGridHeader : public QHeaderView {
public:
    TVantelGridHeader(Qt::Orientation o, TVantelDBGrid *grid);
    // The keys held at the last press or release (a title click with Ctrl
    // adds a sort column).
    Qt::KeyboardModifiers clickModifiers() const { return clickModifiers_; }

protected:
    void paintSection(QPainter *p, const QRect &rect, int section) const override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    TVantelDBGrid *grid_;
    Qt::KeyboardModifiers clickModifiers_;
};
