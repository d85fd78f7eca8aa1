/*
 * Sets up the grid of documents and answers questions about its rows by field name. Values pass
 * from the query model through TWysylkaColumns to the grid, whose own model gives the rows in the
 * order shown; rowValue maps a shown row back and is the base of the current, marked and
 * highest-key lookups. Column order and widths follow TWysylkaColumns::Columns(): a model reset
 * runs setupColumns, while changes of rows and resizes run gridResize alone.
 */
#include "submission_ui/WysylkaList.h"

#include "store/QueryModel.h"
#include "submission_ui/WysylkaColumns.h"
#include "widgets/VantelDBGrid.h"

#include <QDragEnterEvent>
#include <QHeaderView>

#include <cmath>

TWysylkaList::TWysylkaList(TVantelDBGrid *grid, QWidget *panel, TQueryModel *documents, QObject *parent)
    : QObject(parent), grid_(grid), panel_(panel) {
    QFont gridFont(QStringLiteral("Tahoma"));
    gridFont.setStyleHint(QFont::SansSerif);
    gridFont.setPixelSize(12);
    grid_->setFont(gridFont);
    QFont titleFont = gridFont;
    titleFont.setPixelSize(13);
    titleFont.setBold(true);
    grid_->horizontalHeader()->setFont(titleFont);
    grid_->setOptionsEx(TVantelDBGrid::goAllowSort | TVantelDBGrid::goRowShadow);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // There is one current row at a time; choosing several documents goes through the
    // D_CZY_ZAZNACZONO field, not the grid's selection.
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->horizontalHeader()->setHighlightSections(false);
    grid_->horizontalHeader()->setMouseTracking(true);
    // The narrow columns (LP, the mark) get their share, not the style's minimum.
    grid_->horizontalHeader()->setMinimumSectionSize(8);
    grid_->setAcceptDrops(true);
    if (documents) {
        // Owned by parent, not by this object, since setModel does not take ownership. With null
        // documents no model is set here, and the methods below check for that.
        auto *columns = new TWysylkaColumns(parent);
        columns->setFont(gridFont);
        columns->setSourceModel(documents);
        grid_->setModel(columns);
        // The names are bound before setupColumns runs at the end, because it and rowValue look
        // columns up by field name.
        for (const TWysylkaColumns::TColumn &c : TWysylkaColumns::Columns())
            grid_->setColumnFieldName(documents->columnIndex(QLatin1String(c.field)), QLatin1String(c.field));
        // The document's name ends in its period: it reads whole.
        grid_->setColumnKeepsWhole(documents->columnIndex(QStringLiteral("D_NAZWA")), true);
    }
    // Every column sorts but the company's name.
    connect(
        grid_, &TVantelDBGrid::OnBeforeTitleClick, this,
        [](TVantelDBGrid *g, int column, bool &allow) {
            allow = g->FieldName(column) != QLatin1String("D_NAZWA_PODMIOTU");
        },
        Qt::DirectConnection);
    if (QAbstractItemModel *m = grid_->model()) {
        // First of the list's listeners: the columns are set before the
        // view looks at the rows again.
        connect(m, &QAbstractItemModel::modelReset, this, &TWysylkaList::setupColumns);
        connect(m, &QAbstractItemModel::rowsInserted, this, &TWysylkaList::gridResize);
        connect(m, &QAbstractItemModel::rowsRemoved, this, &TWysylkaList::gridResize);
        connect(m, &QAbstractItemModel::layoutChanged, this, &TWysylkaList::gridResize);
    }
    panel_->installEventFilter(this);
    grid_->viewport()->installEventFilter(this);
    // Kept as a bare address, so that eventFilter can compare it without asking the grid for its
    // viewport.
    viewport_ = grid_->viewport();
    // The model was set before modelReset was connected, so the first layout is done by hand.
    setupColumns();
}

bool TWysylkaList::hasRows() const {
    return grid_->model() && grid_->model()->rowCount() > 0;
}

// Takes a row as shown and reads the source model with EditRole, the underlying value instead of
// the display text. A missing model, a row out of range or an unknown field gives an invalid
// QVariant, which the callers turn into 0 or an empty string.
QVariant TWysylkaList::rowValue(int viewRow, const QString &field) const {
    QAbstractItemModel *view = grid_->model();
    const int column = grid_->IndexOfColumn(field);
    if (!view || viewRow < 0 || viewRow >= view->rowCount() || column < 0 || !grid_->SourceModel())
        return {};
    return grid_->SourceModel()->data(grid_->SourceIndex(view->index(viewRow, column)), Qt::EditRole);
}

QVariant TWysylkaList::currentValue(const QString &field) const {
    const QModelIndex cur = grid_->currentIndex();
    return cur.isValid() ? rowValue(cur.row(), field) : QVariant();
}

int TWysylkaList::currentDocument() const {
    return currentValue(QStringLiteral("D_ID")).toInt();
}

// Scans all rows, because the list may be sorted by another column: keys 7, 12, 9 give 12.
int TWysylkaList::lastDocument() const {
    const QAbstractItemModel *view = grid_->model();
    int last = 0;
    for (int r = 0; view && r < view->rowCount(); ++r)
        last = qMax(last, rowValue(r, QStringLiteral("D_ID")).toInt());
    return last;
}

// With keys 7, 12, 9 in the rows, select(12) moves to row 1 and returns true; select(5) while row
// 2 is current stays on row 2 and returns false. An id of 0 or less skips the search. An empty
// list returns false and changes nothing.
bool TWysylkaList::select(int id) {
    QAbstractItemModel *view = grid_->model();
    if (!view || view->rowCount() == 0)
        return false;
    int row = -1;
    for (int r = 0; id > 0 && r < view->rowCount(); ++r)
        if (rowValue(r, QStringLiteral("D_ID")).toInt() == id) {
            row = r;
            break;
        }
    const bool found = row >= 0;
    if (!found) {
        const QModelIndex cur = grid_->currentIndex();
        row = cur.isValid() ? cur.row() : 0;
    }
    // The index is placed in a column the list shows, when it is there; column 0 is the fallback.
    const int column = grid_->IndexOfColumn(QStringLiteral("D_NAZWA_PODMIOTU"));
    const QModelIndex target = view->index(row, column >= 0 ? column : 0);
    grid_->setCurrentIndex(target);
    grid_->scrollTo(target);
    return found;
}

// These are positions in the present order and go stale once the list is sorted or reloaded. Use
// markedDocuments for keys that outlast that.
QList<int> TWysylkaList::markedRows() const {
    QList<int> rows;
    const QAbstractItemModel *view = grid_->model();
    for (int r = 0; view && r < view->rowCount(); ++r)
        if (rowValue(r, QStringLiteral("D_CZY_ZAZNACZONO")).toInt() == 1)
            rows << r;
    return rows;
}

QList<int> TWysylkaList::markedDocuments() const {
    QList<int> ids;
    for (int r : markedRows())
        ids << rowValue(r, QStringLiteral("D_ID")).toInt();
    return ids;
}

bool TWysylkaList::anyMarkedSent() const {
    for (int r : markedRows())
        if (!rowValue(r, QStringLiteral("D_REF_WYSYLKI")).toString().trimmed().isEmpty())
            return true;
    return false;
}

void TWysylkaList::showMarkTitle() {
    if (auto *columns = dynamic_cast<TWysylkaColumns *>(grid_->SourceModel())) {
        columns->setMarkTitle(true);
        grid_->horizontalHeader()->viewport()->update();
    }
}

void TWysylkaList::setupColumns() {
    QAbstractItemModel *m = grid_->model();
    if (!m)
        return;
    QHeaderView *h = grid_->horizontalHeader();
    QList<int> shown;
    // A field the model lacks gives -1 here. It matches no column in the hiding loop and is
    // skipped when moving, yet it keeps its place in the count.
    for (const TWysylkaColumns::TColumn &c : TWysylkaColumns::Columns())
        shown << grid_->IndexOfColumn(QLatin1String(c.field));
    for (int c = 0; c < m->columnCount(); ++c)
        grid_->setColumnHidden(c, !shown.contains(c));
    // Going from left to right leaves the sections already placed alone. For shown {4, 2} over
    // five columns in natural order, column 4 moves to the front, giving 4,0,1,2,3, and then
    // column 2 moves from position 3 to 1, giving 4,2,0,1,3.
    for (int i = 0; i < shown.size(); ++i)
        if (shown[i] >= 0 && h->visualIndex(shown[i]) != i)
            h->moveSection(h->visualIndex(shown[i]), i);
    gridResize();
}

// The shares are of the room the rows have: the panel less the record
// pointer column, and less the scroll bar when there is one.
void TWysylkaList::gridResize() {
    const QAbstractItemModel *m = grid_->model();
    if (!m)
        return;
    // The viewport's width is used once it has one. Before that the width is estimated from the
    // panel: 800 pixels and two rows give 765, so a share of 0.2 becomes 153; with fewer than two
    // rows the full 800 counts.
    const int w = grid_->viewport()->width() > 0 ? grid_->viewport()->width()
                  : m->rowCount() < 2            ? panel_->width()
                                                 : panel_->width() - 35;
    for (const TWysylkaColumns::TColumn &c : TWysylkaColumns::Columns())
        if (const int column = grid_->IndexOfColumn(QLatin1String(c.field)); column >= 0)
            grid_->setColumnWidth(column, int(std::lround(w * c.share)));
}

bool TWysylkaList::eventFilter(QObject *watched, QEvent *event) {
    // By address: the last events come while the list is being destroyed,
    // when it is a list no more.
    if ((watched == panel_ || watched == viewport_) && event->type() == QEvent::Resize) {
        // The resize event is still passed on below, so the widget handles it as usual.
        gridResize();
    } else if (watched == viewport_ && event->type() == QEvent::DragEnter) {
        // The list takes every drag (and does nothing with it).
        static_cast<QDragEnterEvent *>(event)->acceptProposedAction();
        // Returning true ends the event here, and the grid's own drag handling does not see it.
        return true;
    }
    return QObject::eventFilter(watched, event);
}
