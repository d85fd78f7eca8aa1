#include "widgets/VantelGridHeader.h"

#include "widgets/VantelDBGrid.h"
#include "widgets/VantelGraphics.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
void paintFixedCell(QPainter *p, const QRect &r, const QColor &color, const QColor &gradient, bool shaded) {
    if (gradient.isValid())
        GradientFill(*p, r, shaded ? Shade(color, 1) : color, shaded ? Shade(gradient, 1) : gradient,
                     gkVertical);
    else
        p->fillRect(r, color);
    p->fillRect(QRect(r.left(), r.top(), r.width(), 1), QColor(Qt::white));
    p->fillRect(QRect(r.left(), r.top(), 1, r.height()), QColor(Qt::white));
    p->fillRect(QRect(r.right(), r.top(), 1, r.height()), QColor(160, 160, 160));
    p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), QColor(160, 160, 160));
}
} // namespace

TVantelGridHeader::TVantelGridHeader(Qt::Orientation o, TVantelDBGrid *grid)
    : QHeaderView(o, grid), grid_(grid) {
    setSectionsClickable(true);
    setHighlightSections(false);
}

void TVantelGridHeader::paintSection(QPainter *p, const QRect &rect, int section) const {
    if (!rect.isValid())
        return;
    p->save();
    if (orientation() == Qt::Vertical) {
        paintFixedCell(p, rect, grid_->FixedColor(), grid_->FixedColorGradient(), section % 2 == 1);
        const QModelIndex current = grid_->currentIndex();
        if (current.isValid() && current.row() == section) {
            const int cx = rect.left() + rect.width() / 2 - 2, cy = rect.center().y();
            for (int i = 0; i < 4; ++i)
                p->fillRect(QRect(cx + i, cy - 3 + i, 1, 7 - 2 * i), QColor(Qt::black));
        }
        p->restore();
        return;
    }
    paintFixedCell(p, rect, grid_->FixedColor(), grid_->FixedColorGradient(), false);
    QRect textRect = rect.adjusted(2, 2, -2, -2);
    const int position = (grid_->OptionsEx() & TVantelDBGrid::goAllowSort) ? grid_->SortPosition(section) : 0;
    if (position > 0) {
        const QPixmap pm = TVantelDBGrid::SortPicture(position, grid_->Column(section).SortDirection);
        const QPoint at(rect.right() - 2 - pm.width(), rect.top() + (rect.height() - pm.height()) / 2);
        p->drawPixmap(at, pm);
        textRect.setRight(at.x() - 2);
    }
    const QAbstractItemModel *m = model();
    const QString caption =
        m ? m->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
    QVariant align = m ? m->headerData(section, Qt::Horizontal, Qt::TextAlignmentRole) : QVariant();
    const int flags = align.isValid() ? align.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter);
    const QVariant fg = m ? m->headerData(section, Qt::Horizontal, Qt::ForegroundRole) : QVariant();
    p->setPen(fg.canConvert<QBrush>() && fg.isValid() ? fg.value<QBrush>().color()
                                                      : palette().color(QPalette::ButtonText));
    p->setFont(font());
    p->drawText(textRect, flags | Qt::TextSingleLine,
                fontMetrics().elidedText(caption, Qt::ElideRight, textRect.width()));
    p->restore();
}

void TVantelGridHeader::mousePressEvent(QMouseEvent *e) {
    clickModifiers_ = e->modifiers();
    QHeaderView::mousePressEvent(e);
}

void TVantelGridHeader::mouseReleaseEvent(QMouseEvent *e) {
    if (e->button() == Qt::RightButton && orientation() == Qt::Horizontal) {
        grid_->popupAt(e->globalPosition().toPoint());
        e->accept();
        return;
    }
    clickModifiers_ = e->modifiers();
    QHeaderView::mouseReleaseEvent(e);
}

void TVantelGridHeader::contextMenuEvent(QContextMenuEvent *e) {
    e->accept();
}
