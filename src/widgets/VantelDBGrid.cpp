/*
 * Shows a source model through a sorting proxy, turns clicks on titles into a multi-column sort,
 * and keeps column widths within the viewport. setModel hands the source to the proxy and rebuilds
 * the per-column state, which is indexed by source column. Title clicks update the sorted column
 * list and each column's direction; from these a text such as "Name:A;Date:D" is built, then
 * parsed into proxy sort keys. Changes to data, font, viewport size or a dragged width end in
 * fitColumns, which relies on lazily measured cell texts. View rows are proxy rows, so they must
 * be mapped before use on the source.
 */
#include "widgets/VantelDBGrid.h"

#include "widgets/VantelGraphics.h"
#include "widgets/VantelGridDelegate.h"
#include "widgets/VantelGridHeader.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

QPixmap TVantelDBGrid::SortPicture(int position, TSortDirection direction) {
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    f.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics fm(f);
    const QString number = QString::number(position);
    const QPixmap arrow = VantelSortArrowPixmap(direction == sdUp);
    const int numberW = fm.horizontalAdvance(number);
    // The arrow's width is reserved even for sdNone, when it is not drawn, so the picture's width
    // depends on the number and not on whether an arrow shows.
    QPixmap pm(numberW + 1 + arrow.width(), qMax(fm.height(), arrow.height()));
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setFont(f);
    p.setPen(QColor(60, 60, 60));
    p.drawText(QRect(0, 0, numberW, pm.height()), Qt::AlignLeft | Qt::AlignVCenter, number);
    if (direction != sdNone)
        p.drawPixmap(numberW + 1, (pm.height() - arrow.height()) / 2, arrow);
    return pm;
}

// ---------------------------------------------------------------- grid

TVantelDBGrid::TVantelDBGrid(QWidget *parent) : QTableView(parent), proxy_(new TVantelSortProxy(this)) {
    // Both headers are replaced before anything is configured or connected, because the settings
    // and connections below belong to the header object in place at that moment.
    setHorizontalHeader(new TVantelGridHeader(Qt::Horizontal, this));
    setVerticalHeader(new TVantelGridHeader(Qt::Vertical, this));
    QTableView::setModel(proxy_);
    setItemDelegate(new TVantelGridDelegate(this));
    // Qt's own click sorting stays off: it knows one column at a time, while TitleClick keeps an
    // ordered list of columns and passes it to the proxy.
    setSortingEnabled(false);
    horizontalHeader()->setSortIndicatorShown(false);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setFixedWidth(12);
    verticalScrollBar()->setTracking(true);
    // One line per row: a value too long for its cell ends in "…", it is
    // never wrapped or cut through a letter.
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    fixedColor_ = palette().color(QPalette::Button);
    updateRowHeight();
    // Receives each width change, including those fitColumns makes itself. Only a change from
    // outside fitting counts as a wish for that column.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (fitting_ || size <= 0)
            return; // our own fitting, or a column being hidden
        // -1 marks a column without a wish; fitColumns then starts from its current size.
        if (column >= wanted_.size())
            wanted_.resize(column + 1, -1);
        // The wish is kept apart from the width on screen. A column dragged to 200 and squeezed to
        // 120 in a narrow window gets its 200 back once there is room.
        wanted_[column] = size;
        fitColumns();
    });

    // sectionClicked carries no keyboard modifiers, so the header is asked for those of the click;
    // TitleClick needs them to tell Ctrl+click from a plain one.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        TitleClick(section, static_cast<TVantelGridHeader *>(horizontalHeader())->clickModifiers());
    });
    connect(verticalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { emit OnIndicatorClick(this, section); });
}

TVantelDBGrid::~TVantelDBGrid() = default;

// Takes the source model, not what the view displays: model() keeps returning the proxy. Passing
// the proxy itself goes straight to QTableView. A null model empties the column state.
void TVantelDBGrid::setModel(QAbstractItemModel *model) {
    if (model == proxy_) {
        QTableView::setModel(model);
        return;
    }
    // Without this the former model would go on triggering refits of columns that now belong to
    // another model.
    for (const QMetaObject::Connection &c : std::as_const(sourceConnections_))
        disconnect(c);
    sourceConnections_.clear();
    source_ = model;
    // Emptied before sourceLayoutChanged runs, so that its count comparison sees new columns and
    // no field name carries over from the former model. The sort keys go before the proxy gets the
    // new source, since they hold column numbers of the old one.
    columns_.clear();
    sorted_.clear();
    indexFieldNames_.clear();
    proxy_->setSortKeys({});
    proxy_->setSourceModel(model);
    if (model) {
        // Two kinds of reaction: relayout when columns or titles may differ, remeasure when only
        // the values do. Both discard the measures, because a recorded maximum cannot be lowered
        // by looking at the changed rows alone.
        const auto relayout = [this] { sourceLayoutChanged(); };
        const auto remeasure = [this] {
            invalidateMeasures();
            fitColumns();
        };
        sourceConnections_ << connect(model, &QAbstractItemModel::modelReset, this, relayout)
                           << connect(model, &QAbstractItemModel::columnsInserted, this, relayout)
                           << connect(model, &QAbstractItemModel::columnsRemoved, this, relayout)
                           << connect(model, &QAbstractItemModel::headerDataChanged, this, relayout)
                           << connect(model, &QAbstractItemModel::layoutChanged, this, remeasure)
                           << connect(model, &QAbstractItemModel::dataChanged, this, remeasure)
                           << connect(model, &QAbstractItemModel::rowsRemoved, this, remeasure)
                           << connect(model, &QAbstractItemModel::rowsInserted, this,
                                      [this](const QModelIndex &parent, int first, int last) {
                                          // Child rows of a tree model are not shown in a table.
                                          if (parent.isValid())
                                              return;
                                          // New rows can only raise the counts and maxima, so a
                                          // measured column just adds them: 3 rows inserted into
                                          // 500 cost 3 reads. Unmeasured columns are left for
                                          // measure(), which reads them from the start.
                                          for (int c = 0; c < measures_.size(); ++c)
                                              if (measures_[c].measured)
                                                  measureRows(c, first, last);
                                          fitColumns();
                                      });
    }
    sourceLayoutChanged();
}

QAbstractItemModel *TVantelDBGrid::SourceModel() const {
    return source_;
}

QModelIndex TVantelDBGrid::SourceIndex(const QModelIndex &viewIndex) const {
    return proxy_->mapToSource(viewIndex);
}

// Returns -1 when there is no current cell.
int TVantelDBGrid::CurrentSourceRow() const {
    const QModelIndex s = SourceIndex(currentIndex());
    return s.isValid() ? s.row() : -1;
}

// Takes a row of the source and finds where the sort has put it. A negative column keeps the
// current column, or takes 0 when there is none. If the row has no counterpart in the proxy, the
// current cell stays where it is.
void TVantelDBGrid::setCurrentSourceRow(int sourceRow, int column) {
    if (!source_)
        return;
    if (column < 0)
        column = currentIndex().isValid() ? currentIndex().column() : 0;
    const QModelIndex v = proxy_->mapFromSource(source_->index(sourceRow, column));
    if (v.isValid()) {
        setCurrentIndex(v);
        scrollTo(v);
    }
}

bool TVantelDBGrid::IsActive() const {
    return source_ && source_->columnCount() > 0;
}

void TVantelDBGrid::setOptionsEx(TOptionsEx options) {
    optionsEx_ = options;
    horizontalHeader()->setSectionsMovable(options & goColumnsMove);
    viewport()->update();
    horizontalHeader()->viewport()->update();
}

QColor TVantelDBGrid::Color() const {
    return palette().color(QPalette::Base);
}

// The background lives in the palette's Base role and has no field of its own, so Color() also
// reflects a palette set by other means.
void TVantelDBGrid::setColor(const QColor &c) {
    QPalette pal = palette();
    pal.setColor(QPalette::Base, c);
    setPalette(pal);
    viewport()->update();
}

void TVantelDBGrid::setRowShadowColor(const QColor &c) {
    rowShadowColor_ = c;
    viewport()->update();
}

// An unset shadow colour is derived from the background at each call, and so follows a later
// setColor.
QColor TVantelDBGrid::EffectiveRowShadowColor() const {
    return rowShadowColor_.isValid() ? rowShadowColor_ : Shade(Color(), 1);
}

void TVantelDBGrid::setFixedColor(const QColor &c) {
    fixedColor_ = c;
    horizontalHeader()->viewport()->update();
    verticalHeader()->viewport()->update();
}

void TVantelDBGrid::setFixedColorGradient(const QColor &c) {
    fixedColorGradient_ = c;
    horizontalHeader()->viewport()->update();
    verticalHeader()->viewport()->update();
}

bool TVantelDBGrid::Indicator() const {
    return !verticalHeader()->isHidden();
}

void TVantelDBGrid::setIndicator(bool shown) {
    verticalHeader()->setVisible(shown);
}

int TVantelDBGrid::ColumnCount() const {
    return int(columns_.size());
}

// A column out of range yields a default TVantelColumn, so callers need no check of their own.
TVantelColumn TVantelDBGrid::Column(int column) const {
    return column >= 0 && column < columns_.size() ? columns_[column] : TVantelColumn{};
}

// An assigned name wins; otherwise the title text serves as the name. Sort texts are matched
// through this, so a column without an assigned name is sorted by its title.
QString TVantelDBGrid::FieldName(int column) const {
    if (column < 0 || column >= columns_.size())
        return {};
    if (!columns_[column].FieldName.isEmpty())
        return columns_[column].FieldName;
    return source_ ? source_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
}

void TVantelDBGrid::setColumnFieldName(int column, const QString &fieldName) {
    if (column >= 0 && column < columns_.size())
        columns_[column].FieldName = fieldName;
}

void TVantelDBGrid::setColumnAllowSort(int column, bool allow) {
    if (column >= 0 && column < columns_.size())
        columns_[column].AllowSort = allow;
}

// Only a refit is needed: the measures hold both the widest value and the widest code for each
// column, whichever of them applies.
void TVantelDBGrid::setColumnKeepsWhole(int column, bool keep) {
    if (column < 0 || column >= columns_.size())
        return;
    columns_[column].KeepWhole = keep;
    fitColumns();
}

// Case is ignored and the first match wins, so of two columns with the same name the second cannot
// be reached by name.
int TVantelDBGrid::IndexOfColumn(const QString &fieldName) const {
    for (int c = 0; c < columns_.size(); ++c)
        if (FieldName(c).compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

QStringList TVantelDBGrid::SortedFields() const {
    QStringList names;
    for (int c : sorted_)
        names << FieldName(c);
    return names;
}

// Counts from 1 in order of priority; a column outside the sort gives 0, since indexOf returns -1.
int TVantelDBGrid::SortPosition(int column) const {
    return int(sorted_.indexOf(column)) + 1;
}

// With an unchanged column count, as after a plain reset, the sort, the wished widths and the
// column settings survive. With another count, say 5 becoming 7, the first 5 field names are kept
// by position and everything else returns to its defaults.
void TVantelDBGrid::sourceLayoutChanged() {
    const int count = source_ ? source_->columnCount() : 0;
    if (count != columns_.size()) {
        // Other columns: the old sort state means nothing any more.
        QList<TVantelColumn> columns(count);
        for (int c = 0; c < count && c < columns_.size(); ++c)
            columns[c].FieldName = columns_[c].FieldName;
        columns_ = columns;
        sorted_.clear();
        indexFieldNames_.clear();
        proxy_->setSortKeys({});
        wanted_ = QList<int>(count, -1);
    }
    invalidateMeasures();
    updateRowHeight();
    fitColumns();
    horizontalHeader()->viewport()->update();
}

// ---------------------------------------------------------------- column widths

namespace {
// Rows looked at per column: enough to know its values, bounded for big lists.
constexpr int kMeasuredRows = 2000;

// One word holding a digit ("8117960116", "2024-01-31", "FV/12/2024",
// "-1234.50"), or digits grouped by spaces ("1 234,50").
bool isCodeText(const QString &text) {
    // Punctuation from the list below is neutral; any other character counts as a letter.
    // "FV/12/2024" has a digit and letters but no space, so it passes; "1 234,50" has a space but
    // no letter and passes; "12 Main" has both and fails; "abc" fails for want of a digit.
    bool digit = false, space = false, letter = false;
    for (const QChar c : text) {
        if (c.isDigit())
            digit = true;
        else if (c.isSpace())
            space = true;
        else if (!QStringView(u".,-+/:").contains(c))
            letter = true;
    }
    return digit && !(space && letter);
}
} // namespace

int TVantelDBGrid::textCellPadding() const {
    // What the style takes off a cell before its text, both sides, and the
    // grid line.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return 2 * margin + (showGrid() ? 1 : 0);
}

// Replaces the measures with blank entries, one per source column; measure() fills an entry when
// it is first asked for.
void TVantelDBGrid::invalidateMeasures() {
    measures_ = QList<TColumnMeasure>(source_ ? source_->columnCount() : 0);
}

// Adds rows first to last to what the column already has. It does not start afresh, so the caller
// must not pass rows counted before.
void TVantelDBGrid::measureRows(int column, int first, int last) const {
    TColumnMeasure &m = measures_[column];
    // Keeps the column's total within kMeasuredRows. With 1990 rows read and rows 100 to 149
    // inserted, last becomes 109; with the 2000 used up it becomes first - 1 and the loop does not
    // run.
    last = qMin(last, first + (kMeasuredRows - m.rows) - 1);
    // The delegate formats the value, so the width measured is that of the text as displayed, for
    // instance with the locale's number format.
    const auto *delegate = qobject_cast<const QStyledItemDelegate *>(itemDelegateForColumn(column));
    if (!delegate)
        delegate = qobject_cast<const QStyledItemDelegate *>(itemDelegate());
    for (int r = first; r <= last; ++r) {
        const QModelIndex i = source_->index(r, column);
        const QVariant v = i.data(Qt::DisplayRole);
        // Counted before the blanks are skipped, so the limit bounds the cells read and a mostly
        // empty column cannot cause a scan of a huge model.
        ++m.rows;
        // These are not measured as text, and since they do not count as values they do not stop a
        // column from being a code column.
        if (!v.isValid() || v.isNull() || v.typeId() == QMetaType::Bool ||
            v.typeId() == QMetaType::QByteArray)
            continue;
        const QString text = delegate ? delegate->displayText(v, locale()) : v.toString();
        if (text.isEmpty())
            continue;
        ++m.values;
        const QVariant f = i.data(Qt::FontRole);
        int width;
        // A cell with its own font bypasses the cache, which is keyed by text alone and holds
        // widths in the grid's font.
        if (f.isValid()) {
            width = int(std::ceil(QFontMetricsF(f.value<QFont>()).horizontalAdvance(text)));
        } else if (const auto known = textWidths_.constFind(text); known != textWidths_.cend()) {
            width = *known;
        } else {
            // At 16000 distinct texts the cache is dropped whole and refills; this bounds memory
            // without tracking which entries are old.
            if (textWidths_.size() >= kMeasuredRows * 8)
                textWidths_.clear();
            width = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text)));
            textWidths_.insert(text, width);
        }
        m.widestAny = qMax(m.widestAny, width);
        if (!isCodeText(text))
            continue;
        ++m.codes;
        m.widest = qMax(m.widest, width);
    }
}

const TVantelDBGrid::TColumnMeasure &TVantelDBGrid::measure(int column) const {
    TColumnMeasure &m = measures_[column];
    if (!m.measured) {
        m = TColumnMeasure();
        // Set even when the model has no rows. That lets the rowsInserted handler extend this
        // entry when rows arrive, as it passes over unmeasured columns.
        m.measured = true;
        const int rows = source_->rowCount();
        if (rows > 0)
            measureRows(column, 0, rows - 1);
    }
    return m;
}

// True only if each value measured is a code: 199 codes among 200 values make a text column, and
// so does a column without values.
bool TVantelDBGrid::IsCodeColumn(int column) const {
    if (!source_ || column < 0 || column >= measures_.size())
        return false;
    const TColumnMeasure &m = measure(column);
    return m.values > 0 && m.codes == m.values;
}

// Zero means there is no minimum, and fitColumns takes it as the sign of a text column. A
// KeepWhole column without values still returns the padding, so it stays among the columns kept
// whole.
int TVantelDBGrid::ColumnMinimumWidth(int column) const {
    const bool whole = column >= 0 && column < columns_.size() && columns_[column].KeepWhole;
    if (!whole && !IsCodeColumn(column))
        return 0;
    const int widest = source_ ? (whole ? measure(column).widestAny : measure(column).widest) : 0;
    return widest + textCellPadding();
}

int TVantelDBGrid::TitleWidth(int column) const {
    const QAbstractItemModel *m = model();
    if (!m || column < 0)
        return 0;
    const QString caption = m->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    // The header's margins (2 each side), the sort picture when the column
    // may be sorted, and a pixel of the section's edge.
    int w = horizontalHeader()->fontMetrics().horizontalAdvance(caption) + 5;
    // The picture counts only while the column takes part in the sort. A caption of 60 pixels
    // needs 65, and 83 once a picture 16 wide is shown.
    if ((optionsEx_ & goAllowSort) && column < columns_.size() && columns_[column].AllowSort &&
        SortPosition(column) > 0)
        w += SortPicture(SortPosition(column), columns_[column].SortDirection).width() + 2;
    return w;
}

// Works out all widths in a list first and applies them at the end. Each visible column starts
// from its wish, raised to its title and, if kept whole, to its values; when the sum exceeds the
// viewport, three stages take the excess away.
void TVantelDBGrid::fitColumns() {
    // Resizing a section or switching the scroll bar policy below can lead back here through
    // sectionResized or a viewport resize; fitting_ stops that recursion.
    if (fitting_ || !source_)
        return;
    QHeaderView *h = horizontalHeader();
    // Header and measures may briefly disagree on the count while a model is changing, so only
    // columns known to both are handled.
    const int count = qMin(h->count(), int(measures_.size()));
    if (wanted_.size() < count)
        wanted_.resize(count, -1);
    fitting_ = true;
    QList<int> widths(count, 0);
    QList<int> text;  // text columns that may give way
    QList<int> whole; // columns kept whole, whose titles may give way last
    int total = 0;
    for (int c = 0; c < count; ++c) {
        if (h->isSectionHidden(c))
            continue;
        int w = wanted_[c] > 0 ? wanted_[c] : h->sectionSize(c);
        if (const int least = ColumnMinimumWidth(c); least > 0) {
            // Its values whole, and its title while there is room for it.
            w = std::max({w, least, TitleWidth(c)});
            whole << c;
        } else {
            // A text column shows its title while there is room for it.
            w = qMax(w, TitleWidth(c));
            text << c;
        }
        widths[c] = w;
        total += w;
    }
    const int room = viewport()->width();
    // Shrinking applies when the horizontal bar is off, or when this method itself has turned it
    // on. Without overflowScroll_ the policy set below would look like the owner's choice, and
    // columns would no longer be squeezed. If the owner allows the bar, they keep their full
    // widths.
    const bool fitsByShrinking = horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff || overflowScroll_;
    int excess = total - room;
    if (fitsByShrinking && room > 0 && total > room) {
        // Columns shrink in proportion to what each can give: text columns
        // down to their titles; then the titles of columns kept whole down
        // to their values (the title is cut, never a number); then text
        // columns down to a few letters and the ellipsis.
        const int least = fontMetrics().horizontalAdvance(QStringLiteral("Wxy…")) + textCellPadding();
        enum class Stage { TextToTitles, TitlesToValues, TextToLetters };
        for (const Stage stage : {Stage::TextToTitles, Stage::TitlesToValues, Stage::TextToLetters}) {
            const QList<int> &giving = stage == Stage::TitlesToValues ? whole : text;
            // The width below which a column gives nothing more in the current stage.
            auto floorOf = [&](int c) {
                switch (stage) {
                case Stage::TextToTitles:
                    return qMax(least, TitleWidth(c));
                case Stage::TitlesToValues:
                    // The header keeps a section no narrower than its minimum.
                    return qMin(widths[c], qMax(ColumnMinimumWidth(c), h->minimumSectionSize()));
                case Stage::TextToLetters:
                    break;
                }
                return least;
            };
            // Each pass shares the excess by what the columns can spare. Widths 200 and 100 with
            // floors of 50 can spare 150 and 50; an excess of 60 takes 45 and 15. Rounding up
            // makes each pass take at least a pixel, so the loop ends, and the cap by excess
            // prevents cutting too much.
            while (excess > 0) {
                int spare = 0;
                for (int c : giving)
                    spare += qMax(0, widths[c] - floorOf(c));
                if (spare <= 0)
                    break;
                // Fixed for the pass, because excess falls as columns give way and later columns
                // would otherwise get too small a share.
                const int cut = excess;
                for (int c : giving) {
                    const int give = qMax(0, widths[c] - floorOf(c));
                    const int take = std::min({give, excess, int(std::ceil(double(cut) * give / spare))});
                    widths[c] -= take;
                    excess -= take;
                }
            }
        }
    }
    if (fitsByShrinking && room > 0) {
        // Columns kept whole that still do not fit would lie out of reach:
        // the scroll bar comes back until they fit again.
        const bool overflow = excess > 0;
        // The policy is touched only on a change of state, which avoids needless relayouts.
        if (overflow != overflowScroll_) {
            overflowScroll_ = overflow;
            setHorizontalScrollBarPolicy(overflow ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        }
    }
    for (int c = 0; c < count; ++c)
        if (!h->isSectionHidden(c) && h->sectionSize(c) != widths[c])
            h->resizeSection(c, widths[c]);
    // Cleared only after the resizes; earlier, the fitted widths would be recorded in wanted_ as
    // if the user had asked for them.
    fitting_ = false;
}

TSortDirection TVantelDBGrid::nextDirection(TSortDirection d) {
    switch (d) {
    case sdNone:
        return sdUp;
    case sdUp:
        return sdDown;
    case sdDown:
        break;
    }
    return sdNone;
}

// Runs one title click: a listener may veto it, then the sort changes if options and column allow
// it, and OnTitleClick is emitted last, also for columns that cannot be sorted.
void TVantelDBGrid::TitleClick(int column, Qt::KeyboardModifiers modifiers) {
    if (!IsActive() || column < 0 || column >= columns_.size())
        return;
    bool allow = true;
    emit OnBeforeTitleClick(this, column, allow);
    if (!allow)
        return;
    if ((optionsEx_ & goAllowSort) && columns_[column].AllowSort) {
        // Advances a column's direction; one that returns to sdNone leaves the sort, and those
        // behind it move up a place.
        auto step = [this](int c) {
            columns_[c].SortDirection = nextDirection(columns_[c].SortDirection);
            if (columns_[c].SortDirection == sdNone)
                sorted_.removeAll(c);
        };
        // Ctrl adds to the sort. With column 2 sorted, Ctrl+click on 4 gives 2, 4; further ones
        // turn 4 to descending and then remove it, while 2 stays.
        if (modifiers & Qt::ControlModifier) {
            if (!sorted_.contains(column))
                sorted_.append(column);
            step(column);
        } else {
            // A plain click sorts by this column alone. If 2 and 4 were sorted, clicking 2 clears
            // both and starts 2 again at ascending; only when 2 was already the sole column does
            // the click advance its direction.
            if (sorted_ != QList<int>{column}) {
                sorted_.clear();
                for (TVantelColumn &c : columns_)
                    c.SortDirection = sdNone;
                sorted_.append(column);
            }
            step(column);
        }
        // Also called when the list has become empty: the empty text yields no keys, and that
        // removes the sort from the proxy.
        SortByTitles();
    }
    horizontalHeader()->viewport()->update();
    viewport()->update();
    emit OnTitleClick(this, column);
}

void TVantelDBGrid::SortByTitles() {
    QStringList parts;
    for (int c : std::as_const(sorted_))
        parts << FieldName(c) +
                     (columns_[c].SortDirection == sdDown ? QStringLiteral(":D") : QStringLiteral(":A"));
    QString text = parts.join(QLatin1Char(';'));
    // Listeners get the text before it is applied and can replace it. The title marks still come
    // from sorted_, not from the replaced text.
    emit OnGetSortOrderFireDAC(this, text);
    applyIndexText(text);
}

// Parses entries separated by semicolons, each a name with options after a colon. "Name:D;City"
// gives Name descending, then City ascending. A D anywhere in the options, in either case, means
// descending.
void TVantelDBGrid::applyIndexText(const QString &text) {
    indexFieldNames_ = text;
    QList<TVantelSortProxy::Key> keys;
    for (const QString &part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = part.section(QLatin1Char(':'), 0, 0).trimmed();
        const QString options = part.section(QLatin1Char(':'), 1).trimmed();
        const int column = IndexOfColumn(name);
        if (column < 0)
            continue; // not a column of this model
        const bool down = options.contains(QLatin1Char('D'), Qt::CaseInsensitive);
        keys.append({column, down ? Qt::DescendingOrder : Qt::AscendingOrder});
    }
    // Sorting part of the rows would put them in a wrong order: a model that
    // fetches lazily brings in the rest first.
    if (!keys.isEmpty() && source_)
        while (source_->canFetchMore(QModelIndex()))
            source_->fetchMore(QModelIndex());
    // Remembered as a source index, after the fetching and before the sort, because the sort moves
    // view rows while the source row stays the same.
    const QModelIndex current = currentIndex();
    const QModelIndex source = SourceIndex(current);
    proxy_->setSortKeys(keys);
    // Stay on the same record.
    if (source.isValid()) {
        const QModelIndex v = proxy_->mapFromSource(source);
        if (v.isValid())
            scrollTo(v);
    }
}

// Drops the sort without emitting OnGetSortOrderFireDAC. The columns' other settings stay.
void TVantelDBGrid::ClearSort() {
    sorted_.clear();
    for (TVantelColumn &c : columns_)
        c.SortDirection = sdNone;
    indexFieldNames_.clear();
    proxy_->setSortKeys({});
    horizontalHeader()->viewport()->update();
}

// Changes the marks in the titles only; the proxy's keys and the row order stay as they are. In
// "Name:A;Date:D;Name:D" Name gets place 1 ascending and Date place 2 descending; the second Name
// is ignored.
void TVantelDBGrid::ShowSortState(const QString &indexText) {
    sorted_.clear();
    for (TVantelColumn &c : columns_)
        c.SortDirection = sdNone;
    for (const QString &part : indexText.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int column = IndexOfColumn(part.section(QLatin1Char(':'), 0, 0).trimmed());
        if (column < 0 || sorted_.contains(column))
            continue;
        sorted_ << column;
        columns_[column].SortDirection =
            part.section(QLatin1Char(':'), 1).contains(QLatin1Char('D'), Qt::CaseInsensitive) ? sdDown : sdUp;
    }
    horizontalHeader()->viewport()->update();
}

void TVantelDBGrid::AutoSizeColumns() {
    resizeColumnsToContents();
}

QByteArray TVantelDBGrid::SaveColumnsSettings() const {
    return horizontalHeader()->saveState();
}

// Returns false when the bytes are not a state saved by a header.
bool TVantelDBGrid::LoadColumnsSettings(const QByteArray &settings) {
    return horizontalHeader()->restoreState(settings);
}

void TVantelDBGrid::updateRowHeight() {
    const int h = QFontMetrics(font()).height() + 2;
    // The header's minimum is lowered if need be, never raised, so it cannot exceed the row
    // height. A font height of 14 gives rows of 16: a minimum of 21 drops to 16, one of 10 stays.
    verticalHeader()->setMinimumSectionSize(qMin(h, verticalHeader()->minimumSectionSize()));
    verticalHeader()->setDefaultSectionSize(h);
}

void TVantelDBGrid::changeEvent(QEvent *event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateRowHeight();
        // Cached widths belong to the old font. They must go before fitColumns, which measures
        // again through the same cache.
        textWidths_.clear();
        invalidateMeasures();
        fitColumns();
    }
}

bool TVantelDBGrid::viewportEvent(QEvent *event) {
    const bool done = QTableView::viewportEvent(event);
    // The vertical scroll bar coming or going changes the room too.
    if (event->type() == QEvent::Resize)
        fitColumns();
    return done;
}

void TVantelDBGrid::paintEvent(QPaintEvent *event) {
    // A model with columns but no rows gets a plain background, and listeners draw the rest over
    // the whole viewport. The base class paints nothing then.
    if (IsActive() && proxy_->rowCount() == 0) {
        QPainter p(viewport());
        const QRect r = viewport()->rect();
        p.fillRect(r, Color());
        emit OnEmptyDraw(this, &p, r);
        return;
    }
    QTableView::paintEvent(event);
}

void TVantelDBGrid::popupAt(const QPoint &globalPos) {
    if (popupMenu_)
        popupMenu_->popup(globalPos);
}

void TVantelDBGrid::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::RightButton) {
        // The release is not passed to the base class, so it ends here even without a popup menu.
        popupAt(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void TVantelDBGrid::contextMenuEvent(QContextMenuEvent *event) {
    // The menu opens on the release (above), not on the platform's request;
    // the Menu key opens it at the current cell.
    if (event->reason() == QContextMenuEvent::Keyboard && popupMenu_) {
        // Without a visible current cell the rectangle is invalid, and the menu opens at the
        // viewport's top-left corner.
        const QRect r = visualRect(currentIndex());
        popupAt(viewport()->mapToGlobal(r.isValid() ? r.bottomLeft() : QPoint(0, 0)));
    }
    // Accepted in each case, so the request does not travel on to the parent widget and open a
    // menu there.
    event->accept();
}

// Closes an open editor without committing its text. It must run before the current cell moves, as
// the editor is looked up by the current index.
void TVantelDBGrid::cancelEdit() {
    if (state() != EditingState)
        return;
    if (QWidget *editor = indexWidget(currentIndex()))
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

// The wheel moves the current row instead of scrolling the view; scrollTo then keeps that row in
// sight.
void TVantelDBGrid::wheelEvent(QWheelEvent *event) {
    cancelEdit();
    event->accept();
    // A notch is 120 units, and fine-grained devices send less per event. Three events of 50 add
    // up to 150: one notch, with 30 carried over. The sign is kept, so downward movement works
    // alike.
    wheelRemainder_ += event->angleDelta().y();
    const int notches = wheelRemainder_ / 120;
    wheelRemainder_ %= 120;
    if (notches == 0 || proxy_->rowCount() == 0)
        return;
    int step = 1;
    if (event->modifiers() & Qt::ControlModifier) {
        const int rowH = qMax(1, verticalHeader()->defaultSectionSize());
        // Ctrl moves by a page less one row, so that one row of context remains: a viewport of 400
        // with rows of 20 gives 19.
        step = qMax(1, viewport()->height() / rowH - 1);
    }
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    const int column = current.isValid() ? current.column() : qMax(0, horizontalHeader()->logicalIndex(0));
    // A positive count means the wheel was turned up, hence the minus. The result is held within
    // the rows: 5 notches up from row 3 end at row 0.
    const int target = qBound(0, row - notches * step, proxy_->rowCount() - 1);
    const QModelIndex next = proxy_->index(target, column);
    setCurrentIndex(next);
    scrollTo(next);
}

// Ctrl+Left and Home without Ctrl go to the first visible column of the same row; other moves,
// Ctrl+Home among them, are left to QTableView.
QModelIndex TVantelDBGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    const QModelIndex current = currentIndex();
    auto firstColumn = [this]() {
        // Walks in visual order, since the user may have moved columns and logical column 0 need
        // not be leftmost. With all columns hidden it gives -1 and the base class decides.
        for (int v = 0; v < horizontalHeader()->count(); ++v) {
            const int logical = horizontalHeader()->logicalIndex(v);
            if (!isColumnHidden(logical))
                return logical;
        }
        return -1;
    };
    if (current.isValid() && ((cursorAction == MoveLeft && (modifiers & Qt::ControlModifier)) ||
                              (cursorAction == MoveHome && !(modifiers & Qt::ControlModifier)))) {
        const int column = firstColumn();
        if (column >= 0)
            return proxy_->index(current.row(), column);
    }
    return QTableView::moveCursor(cursorAction, modifiers);
}

void TVantelDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
    QTableView::currentChanged(current, previous);
    // The row header is repainted because a change of current row does not by itself redraw what
    // the header shows for it.
    verticalHeader()->viewport()->update();
    // Reports the first current cell and changes of column; moving up or down within a column, or
    // losing the current cell, emits nothing.
    if (current.isValid() && (!previous.isValid() || previous.column() != current.column()))
        emit OnMarkedColumnChange(this, current.column());
}

void TVantelDBGrid::resizeEvent(QResizeEvent *event) {
    QTableView::resizeEvent(event);
    // Each resize brings the view back to its leftmost position.
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
}
