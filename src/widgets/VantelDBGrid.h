#pragma once

// TVantelDBGrid: the table every list of database rows is shown in. It shows
// any item model through its own sort/filter proxy (TVantelSortProxy), sorts
// by title clicks (Ctrl adds columns; a third click on a column returns to
// the model's natural order), draws the sort position and an arrow in the
// titles, shades every other row, and opens its popup menu on a right-button
// release. Naming as in VantelButton.h; every event signal passes the grid
// first.
//
// Columns are the source model's columns (logical header sections); a row
// or index of the view is a proxy row or index: use SourceIndex(),
// CurrentSourceRow() and setCurrentSourceRow() to reach the model's rows. A
// model that fetches lazily (QSqlQueryModel) is fetched completely when a
// sort is applied.

#include "widgets/VantelSortProxy.h"

#include <QCollator>
#include <QHash>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QTableView>

#include <functional>

class TVantelDBGrid;

enum TSortDirection { sdNone, sdUp, sdDown };

struct TVantelColumn {
    QString FieldName; // empty: the title text
    TSortDirection SortDirection = sdNone;
    bool AllowSort = true;
    bool KeepWhole = false; // never narrower than its widest value (a text one too)
};

class TVantelDBGrid : public QTableView {
    Q_OBJECT
public:
    enum TOptionEx {
        goAllowSort = 1,   // sorting by title clicks
        goRowShadow = 2,   // every other row shaded
        goShowGlyphs = 4,  // pictures for Boolean, binary and picture values
        goColumnsMove = 8, // the user may drag columns
    };
    Q_DECLARE_FLAGS(TOptionsEx, TOptionEx)

    explicit TVantelDBGrid(QWidget *parent = nullptr);
    ~TVantelDBGrid() override;

    // Shows `model` through the grid's proxy; model() is the proxy.
    void setModel(QAbstractItemModel *model) override;
    QAbstractItemModel *SourceModel() const;
    TVantelSortProxy *Proxy() const { return proxy_; }
    QModelIndex SourceIndex(const QModelIndex &viewIndex) const;
    int CurrentSourceRow() const; // -1: none
    void setCurrentSourceRow(int sourceRow, int column = -1);
    // A model with columns is "active".
    bool IsActive() const;

    TOptionsEx OptionsEx() const { return optionsEx_; }
    void setOptionsEx(TOptionsEx options);

    // Data cell background (the palette's Base role).
    QColor Color() const;
    void setColor(const QColor &c);
    // None: Shade(Color(), 1).
    QColor RowShadowColor() const { return rowShadowColor_; }
    void setRowShadowColor(const QColor &c);
    QColor EffectiveRowShadowColor() const;
    // Title and indicator cells; with a gradient end a top-to-bottom gradient.
    QColor FixedColor() const { return fixedColor_; }
    void setFixedColor(const QColor &c);
    QColor FixedColorGradient() const { return fixedColorGradient_; }
    void setFixedColorGradient(const QColor &c);

    // Opened at the mouse on a right-button release over a cell or a title.
    // The grid does not own it.
    QMenu *PopupMenu() const { return popupMenu_; }
    void setPopupMenu(QMenu *menu) { popupMenu_ = menu; }

    // The record pointer column on the left (the vertical header).
    bool Indicator() const;
    void setIndicator(bool shown);

    // Columns, by source column.
    int ColumnCount() const;
    TVantelColumn Column(int column) const;
    QString FieldName(int column) const;
    void setColumnFieldName(int column, const QString &fieldName);
    void setColumnAllowSort(int column, bool allow);
    // A text column whose values must read whole ("JPK_VAT 03/2018"): kept
    // at its widest value, as a code column is.
    void setColumnKeepsWhole(int column, bool keep);
    // Column showing the field (names compare case-insensitively); -1 if none.
    int IndexOfColumn(const QString &fieldName) const;

    // Sort state: the sorted fields in order, and a column's 1-based place
    // among them (0: not sorted).
    QStringList SortedFields() const;
    int SortPosition(int column) const;
    // The index text last applied ("NAZWA:A;NIP:D"; empty: natural order).
    QString IndexFieldNames() const { return indexFieldNames_; }

    // Builds the index text from the sort state, offers it to
    // OnGetSortOrderFireDAC and sorts by it.
    void SortByTitles();
    void ClearSort();
    // The titles' arrows for an index text, with nothing sorted: a model
    // that sorts itself shows the order it kept when a sort did not finish.
    void ShowSortState(const QString &indexText);
    // What a click on the title of `column` does.
    void TitleClick(int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // Columns of numbers, dates and codes (NIPs, amounts, keys: every value
    // one word with a digit, or digits grouped by spaces) are never narrower
    // than their widest value, whoever sets the width, nor than their title.
    // Text columns elide on the right; with the horizontal scroll bar off
    // they give way so that all columns fit the grid, and take their width
    // back when there is room.
    bool IsCodeColumn(int column) const;
    // The width a code column (or one kept whole) keeps at least: its widest
    // value; 0 for a text column. Its title is kept whole while there is
    // room, and gives way before a text column is cut to a few letters.
    int ColumnMinimumWidth(int column) const;
    // The width the column's title needs to read whole.
    int TitleWidth(int column) const;

    void AutoSizeColumns();
    QByteArray SaveColumnsSettings() const;
    bool LoadColumnsSettings(const QByteArray &settings);

    // The title picture of a sorted column: its place, then the arrow.
    static QPixmap SortPicture(int position, TSortDirection direction);

signals:
    // Before a title click is acted on; set allow to false to refuse it.
    // Connect directly (the arguments are references).
    void OnBeforeTitleClick(TVantelDBGrid *grid, int column, bool &allow);
    void OnTitleClick(TVantelDBGrid *grid, int column);
    // May rewrite the index text before it is applied. Connect directly.
    void OnGetSortOrderFireDAC(TVantelDBGrid *grid, QString &sortOrder);
    // The model has no rows: the area below the titles was cleared.
    void OnEmptyDraw(TVantelDBGrid *grid, QPainter *painter, const QRect &rect);
    void OnIndicatorClick(TVantelDBGrid *grid, int row);
    // The current cell moved to another column.
    void OnMarkedColumnChange(TVantelDBGrid *grid, int column);
    // After the grid has drawn a data cell.
    void OnDrawColumnCell(TVantelDBGrid *grid, QPainter *painter, const QRect &rect, const QModelIndex &index,
                          QStyle::State state);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    friend class TVantelGridHeader;
    void sourceLayoutChanged();
    void applyIndexText(const QString &text);
    void updateRowHeight();
    void cancelEdit();
    void popupAt(const QPoint &globalPos);
    static TSortDirection nextDirection(TSortDirection d);

    // What the widths are fitted from: per source column, the values seen
    // (up to a sample of rows) and the widest code among them.
    struct TColumnMeasure {
        bool measured = false;
        int rows = 0; // rows measured
        int values = 0, codes = 0;
        int widest = 0;    // of the codes
        int widestAny = 0; // of every value
    };
    const TColumnMeasure &measure(int column) const;
    void measureRows(int column, int first, int last) const;
    void invalidateMeasures();
    void fitColumns();
    int textCellPadding() const;

    TVantelSortProxy *proxy_;
    QPointer<QAbstractItemModel> source_;
    QList<QMetaObject::Connection> sourceConnections_;
    TOptionsEx optionsEx_ = TOptionsEx(goColumnsMove | goRowShadow | goShowGlyphs);
    QColor rowShadowColor_;
    QColor fixedColor_;
    QColor fixedColorGradient_;
    QPointer<QMenu> popupMenu_;
    QList<TVantelColumn> columns_;
    QList<int> sorted_; // sorted columns in order
    QString indexFieldNames_;
    int wheelRemainder_ = 0;
    mutable QList<TColumnMeasure> measures_;
    // Widths of texts in the grid's own font: values repeat down a column
    // (names, dates, states), and shaping each again cost more than the list.
    mutable QHash<QString, int> textWidths_;
    QList<int> wanted_; // per column: the width last set by the program or the user (-1: none)
    bool fitting_ = false;
    bool overflowScroll_ = false; // shrinking was asked, but whole columns still overflow
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TVantelDBGrid::TOptionsEx)
