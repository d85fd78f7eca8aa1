#pragma once

#include <QStyledItemDelegate>

class TVantelDBGrid;

// The grid's data cells: background and shading, then the text, the grid's
// OnDrawColumnCell, and the value pictures (check boxes, binary data,
// images).
class TVantelGridDelegate : public QStyledItemDelegate {
public:
    explicit TVantelGridDelegate(TVantelDBGrid *grid);

    enum Picture { None, CheckOn, CheckOff, Blob, Image };
    static Picture pictureFor(const QVariant &v);

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    static void drawPicture(QPainter *p, const QRect &cell, Picture picture, QStyle *style, const QWidget *w);

    TVantelDBGrid *grid_;
};
