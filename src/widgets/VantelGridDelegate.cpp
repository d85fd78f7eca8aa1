#include "widgets/VantelGridDelegate.h"

#include "widgets/VantelDBGrid.h"
#include "widgets/VantelGraphics.h"

#include <QApplication>
#include <QPainter>

TVantelGridDelegate::TVantelGridDelegate(TVantelDBGrid *grid) : QStyledItemDelegate(grid), grid_(grid) {}

TVantelGridDelegate::Picture TVantelGridDelegate::pictureFor(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? CheckOn : CheckOff;
    case QMetaType::QByteArray:
        return Blob;
    case QMetaType::QImage:
    case QMetaType::QPixmap:
        return Image;
    default:
        return None;
    }
}

void TVantelGridDelegate::paint(QPainter *p, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const bool shaded = (grid_->OptionsEx() & TVantelDBGrid::goRowShadow) && index.row() % 2 == 0;
    const bool selected = opt.state & QStyle::State_Selected;
    QColor bg = shaded ? grid_->EffectiveRowShadowColor() : grid_->Color();
    const QVariant modelBg = index.data(Qt::BackgroundRole);
    if (modelBg.isValid() && modelBg.canConvert<QBrush>())
        bg = modelBg.value<QBrush>().color();
    if (selected) {
        const QPalette::ColorGroup group =
            (opt.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
        bg = opt.palette.color(group, QPalette::Highlight);
        if (shaded)
            bg = Shade(bg, 1);
        opt.palette.setColor(QPalette::Text, opt.palette.color(group, QPalette::HighlightedText));
    }
    p->fillRect(opt.rect, bg);

    const Picture picture =
        (grid_->OptionsEx() & TVantelDBGrid::goShowGlyphs) ? pictureFor(index.data(Qt::DisplayRole)) : None;
    opt.backgroundBrush = Qt::NoBrush;
    opt.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver);
    if (picture != None) {
        opt.text.clear();
        opt.features &= ~QStyleOptionViewItem::HasDisplay;
    }
    const QWidget *w = opt.widget;
    QStyle *style = w ? w->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);

    emit grid_->OnDrawColumnCell(grid_, p, option.rect, index, option.state);

    if (picture != None)
        drawPicture(p, option.rect, picture, style, w);
}

void TVantelGridDelegate::drawPicture(QPainter *p, const QRect &cell, Picture picture, QStyle *style,
                                      const QWidget *w) {
    p->save();
    if (picture == CheckOn || picture == CheckOff) {
        QStyleOptionButton box;
        const int size = qMin(13, qMin(cell.width(), cell.height()) - 2);
        box.rect = QRect(cell.center().x() - size / 2, cell.center().y() - size / 2, size, size);
        box.state = QStyle::State_Enabled | (picture == CheckOn ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p, w);
    } else {
        // A small framed sheet: binary data shows dashes, pictures a hill.
        const QRect r(cell.center().x() - 7, cell.center().y() - 5, 14, 10);
        p->fillRect(r, Qt::white);
        p->setPen(QColor(90, 90, 90));
        p->drawRect(r.adjusted(0, 0, -1, -1));
        if (picture == Blob) {
            p->drawLine(r.left() + 3, r.top() + 3, r.right() - 3, r.top() + 3);
            p->drawLine(r.left() + 3, r.top() + 6, r.right() - 5, r.top() + 6);
        } else {
            const QPolygon hill({QPoint(r.left() + 2, r.bottom() - 2), QPoint(r.left() + 6, r.top() + 3),
                                 QPoint(r.right() - 2, r.bottom() - 2)});
            p->setBrush(QColor(70, 140, 70));
            p->drawPolygon(hill);
        }
    }
    p->restore();
}
