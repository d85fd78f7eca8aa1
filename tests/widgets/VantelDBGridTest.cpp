/*
 * Checks TVantelDBGrid and TVantelSortProxy: sorting by title clicks, row shading, wheel and keys,
 * menus, empty drawing and column widths. The grid shows a proxy over the model it is given, so
 * grid.model() holds the shown rows and SourceIndex() leads back to the stored ones. A title click
 * first passes the veto signal, then changes the list of sorted columns, which becomes an index
 * text such as NAZWA:A;NIP:D that a handler may rewrite. Tests that click on titles or sample
 * pixels show the grid first, because positions and colours come from the laid-out widget.
 */
#include "widgets/VantelDBGrid.h"
#include "widgets/VantelGraphics.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Companies in their natural (stored) order.
const char *const kRows[][3] = {
    {"Beta", "222", "10.50"}, {"alfa", "333", "9.99"}, {"Żuraw", "111", "100"},
    {"Ćma", "222", "-1"},     {"Beta", "111", "2"},
};

// The model is declared before the grid, so it is destroyed after it and the grid never holds a
// dead model. The rows have two equal names with different NIPs to show ties, and Polish letters
// to show the collation.
struct GridFixture : ::testing::Test {
    QStandardItemModel model{0, 3};
    TVantelDBGrid grid;

    GridFixture() {
        model.setHorizontalHeaderLabels({"NAZWA", "NIP", "KWOTA"});
        for (const auto &r : kRows)
            model.appendRow({new QStandardItem(r[0]), new QStandardItem(r[1]), new QStandardItem(r[2])});
        grid.setModel(&model);
        grid.setOptionsEx(TVantelDBGrid::goAllowSort | TVantelDBGrid::goRowShadow);
        grid.resize(400, 300);
    }

    // The shown order, as natural row numbers.
    QString order() const {
        // Maps every shown row back to its stored row: "1 0 4 3 2" means that stored row 1 is on
        // top.
        QStringList rows;
        for (int r = 0; r < grid.model()->rowCount(); ++r)
            rows << QString::number(grid.SourceIndex(grid.model()->index(r, 0)).row());
        return rows.join(' ');
    }

    void click(int column, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QHeaderView *h = grid.horizontalHeader();
        // The middle of the section, since a press near its edge would start a column resize. The
        // column is a logical index, so the point stays right after scrolling or moving columns.
        const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, mods, at);
    }

    void showGrid() {
        grid.show();
        // ASSERT_TRUE compiles only in a function returning void, so this wait cannot move into
        // the constructor.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
};

} // namespace

TEST_F(GridFixture, ThreeClicksSortUpDownAndBackToNaturalOrder) {
    showGrid();
    const QString natural = order();
    EXPECT_EQ(natural, "0 1 2 3 4");
    click(0);
    EXPECT_EQ(grid.IndexFieldNames(), "NAZWA:A");
    EXPECT_EQ(order(), "1 0 4 3 2"); // alfa, Beta, Beta, Ćma, Żuraw: Polish order, ties kept
    EXPECT_EQ(grid.Column(0).SortDirection, sdUp);
    click(0);
    EXPECT_EQ(grid.IndexFieldNames(), "NAZWA:D");
    // Not the ascending order read backwards: the two Betas keep their stored order, 0 before 4,
    // in this direction too.
    EXPECT_EQ(order(), "2 3 0 4 1");
    click(0);
    EXPECT_EQ(grid.IndexFieldNames(), "");
    EXPECT_EQ(order(), natural);
    EXPECT_EQ(grid.Column(0).SortDirection, sdNone);
    EXPECT_TRUE(grid.SortedFields().isEmpty());
}

TEST_F(GridFixture, CtrlClickAddsColumns) {
    showGrid();
    click(0);
    click(1, Qt::ControlModifier);
    EXPECT_EQ(grid.IndexFieldNames(), "NAZWA:A;NIP:A");
    EXPECT_EQ(grid.SortPosition(0), 1);
    EXPECT_EQ(grid.SortPosition(1), 2);
    EXPECT_EQ(order(), "1 4 0 3 2"); // the two Betas now by NIP
    // NIP descending puts row 0 (222) before row 4 (111). The other names are unique, so the
    // second key moves nothing else.
    click(1, Qt::ControlModifier);
    EXPECT_EQ(grid.IndexFieldNames(), "NAZWA:A;NIP:D");
    EXPECT_EQ(order(), "1 0 4 3 2");

    // Ctrl on a sorted column steps it; arriving at none it leaves the list.
    click(0, Qt::ControlModifier);
    EXPECT_EQ(grid.IndexFieldNames(), "NAZWA:D;NIP:D");
    click(0, Qt::ControlModifier);
    EXPECT_EQ(grid.IndexFieldNames(), "NIP:D");
    // Positions count from 1, and 0 means not sorted. When NAZWA leaves, NIP moves up from 2 to 1.
    EXPECT_EQ(grid.SortPosition(0), 0);
    EXPECT_EQ(grid.SortPosition(1), 1);

    // A plain click on another title leaves only that one.
    click(0, Qt::ControlModifier);
    // A column that left the sort comes back at the end of the list and ascending, not in its
    // former first place.
    EXPECT_EQ(grid.IndexFieldNames(), "NIP:D;NAZWA:A");
    click(2);
    // The amounts are stored as text, yet the order checked below is -1, 2, 9.99, 10.50, 100.
    // Compared letter by letter, 10.50 and 100 would come before 2.
    EXPECT_EQ(grid.IndexFieldNames(), "KWOTA:A");
    EXPECT_EQ(grid.SortPosition(0), 0);
    EXPECT_EQ(grid.SortPosition(1), 0);
    EXPECT_EQ(grid.Column(1).SortDirection, sdNone);
    // Amounts as text compare by value.
    EXPECT_EQ(order(), "3 4 1 0 2");

    // A plain click on a column of a multi-column sort starts over with it.
    click(1, Qt::ControlModifier);
    // KWOTA is already ascending at this point, so merely stepping it would give KWOTA:D; KWOTA:A
    // shows that the direction starts over too.
    click(2);
    EXPECT_EQ(grid.IndexFieldNames(), "KWOTA:A");
}

TEST_F(GridFixture, TitlePicturesShowPositions) {
    showGrid();
    // Taken before any sorting; the last check of this test compares the header with it again.
    const QImage plain = grid.horizontalHeader()->grab().toImage();
    click(0);
    click(1, Qt::ControlModifier);
    const QImage sorted = grid.horizontalHeader()->grab().toImage();
    EXPECT_NE(plain, sorted);
    // Position and direction must each change the picture. The pixmaps are turned into images
    // because QPixmap has no comparison of its own.
    EXPECT_NE(TVantelDBGrid::SortPicture(1, sdUp).toImage(), TVantelDBGrid::SortPicture(2, sdUp).toImage());
    EXPECT_NE(TVantelDBGrid::SortPicture(1, sdUp).toImage(), TVantelDBGrid::SortPicture(1, sdDown).toImage());
    // Without goAllowSort no pictures and no sorting.
    grid.ClearSort();
    // The call replaces the whole set of options, so leaving goAllowSort out switches sorting off.
    grid.setOptionsEx(TVantelDBGrid::goRowShadow);
    click(0);
    EXPECT_EQ(grid.IndexFieldNames(), "");
    EXPECT_EQ(grid.horizontalHeader()->grab().toImage(), plain);
}

TEST_F(GridFixture, BeforeTitleClickVeto) {
    showGrid();
    QSignalSpy titleClicks(&grid, &TVantelDBGrid::OnTitleClick);
    bool refuse = true;
    // The flag is captured by reference, so the test can lift the veto for column 1 later without
    // connecting again.
    QObject::connect(&grid, &TVantelDBGrid::OnBeforeTitleClick, &grid,
                     [&](TVantelDBGrid *, int column, bool &allow) { allow = !(refuse && column == 1); });
    click(0);
    EXPECT_EQ(titleClicks.count(), 1);
    // A refused click changes nothing: the sort stays on NAZWA and OnTitleClick is not emitted, so
    // its count remains 1.
    click(1);
    EXPECT_EQ(grid.IndexFieldNames(), "NAZWA:A");
    EXPECT_EQ(titleClicks.count(), 1);
    refuse = false;
    click(1);
    EXPECT_EQ(grid.IndexFieldNames(), "NIP:A");
    EXPECT_EQ(titleClicks.count(), 2);
    EXPECT_EQ(titleClicks.last().at(1).toInt(), 1);
}

TEST_F(GridFixture, SortOrderHandlerRewritesTheIndexText) {
    showGrid();
    QObject::connect(&grid, &TVantelDBGrid::OnGetSortOrderFireDAC, &grid, [](TVantelDBGrid *, QString &text) {
        text.replace("NAZWA", "NIP"); // sort the names by tax number instead
    });
    click(0);
    // The rewritten text is what sorts the rows, while SortedFields keeps the column the user
    // clicked. By NIP the order is 111 (rows 2, 4), 222 (0, 3), 333 (1).
    EXPECT_EQ(grid.IndexFieldNames(), "NIP:A");
    EXPECT_EQ(grid.SortedFields(), QStringList{"NAZWA"});
    EXPECT_EQ(order(), "2 4 0 3 1");
}

TEST_F(GridFixture, FieldNamesAndColumnsWithoutSorting) {
    model.setHeaderData(0, Qt::Horizontal, "Nazwa firmy");
    // Without a name of its own a column is found by its title, as KWOTA is below; this keeps
    // NAZWA valid after the title has changed. The lookup ignores case.
    grid.setColumnFieldName(0, "NAZWA");
    EXPECT_EQ(grid.IndexOfColumn("nazwa"), 0);
    EXPECT_EQ(grid.IndexOfColumn("KWOTA"), 2);
    EXPECT_EQ(grid.IndexOfColumn("BRAK"), -1);
    grid.setColumnAllowSort(1, false);
    showGrid();
    QSignalSpy titleClicks(&grid, &TVantelDBGrid::OnTitleClick);
    click(1);
    EXPECT_EQ(grid.IndexFieldNames(), "");
    // Barring a column from sorting does not silence it: the click is still reported.
    EXPECT_EQ(titleClicks.count(), 1);
    click(0);
    EXPECT_EQ(grid.IndexFieldNames(), "NAZWA:A");
    // New rows take their sorted place.
    model.appendRow({new QStandardItem("Aaa"), new QStandardItem("9"), new QStandardItem("0")});
    // The appended row is stored row 5, and Aaa comes before alfa, so it moves to the top without
    // another click.
    EXPECT_EQ(grid.SourceIndex(grid.model()->index(0, 0)).row(), 5);
}

TEST(VantelSortProxy, DecimalTextsCompareByValue) {
    // The pairs cover signs, leading and trailing zeros, a decimal comma, and texts that do not
    // count as decimals, such as an empty one or "1.". The last pair has 20 digits before the
    // point, more than a double can hold, so the comparison cannot go through floating point.
    struct Case {
        const char *a, *b;
        int result; // 2: not both decimals
    } cases[] = {
        {"9.99", "10.50", -1},    {"100", "20", 1},   {"-1", "2", -1},
        {"-10", "-2", -1},        {"1.50", "1.5", 0}, {"007", "7", 0},
        {"-0", "0.00", 0},        {"0.1", "0.09", 1}, {"1,5", "1.4", 1},
        {"12a", "3", 2},          {"", "3", 2},       {"1.", "1", 2},
        {"5260250274", "526", 1}, {"-0.5", "0", -1},  {"99999999999999999999.01", "99999999999999999999", 1},
    };
    for (const Case &c : cases) {
        int r = 0;
        const bool both = TVantelSortProxy::CompareDecimalTexts(c.a, c.b, &r);
        EXPECT_EQ(both, c.result != 2) << c.a << " " << c.b;
        // The result is read only when both texts are decimals; otherwise the function promises
        // nothing about it here.
        if (both) {
            EXPECT_EQ(r, c.result) << c.a << " " << c.b;
        }
    }
    TVantelSortProxy proxy;
    EXPECT_LT(proxy.CompareValues(QVariant(), "a"), 0); // empty values first
    EXPECT_LT(proxy.CompareValues("", "a"), 0);
    // Polish collation puts ł between l and m: lato, łódź, mąka. By code point ł would come after
    // every plain Latin letter.
    EXPECT_LT(proxy.CompareValues("łódź", "mąka"), 0);
    EXPECT_LT(proxy.CompareValues("lato", "łódź"), 0);
    // Numbers compare as numbers; as text, 20 would come before 3.
    EXPECT_LT(proxy.CompareValues(3, 20), 0);
    EXPECT_EQ(proxy.CompareValues(QVariant(), QVariant()), 0);
}

// Hands out its rows two at a time, as a SQL query model does in batches.
class LazyModel : public QAbstractListModel {
public:
    QStringList all{"e", "d", "c", "b", "a"};
    int fetched = 2;
    // Only the fetched rows are reported, so a view or proxy knows nothing of the rest until
    // fetchMore has run.
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : fetched; }
    QVariant data(const QModelIndex &index, int role) const override {
        return role == Qt::DisplayRole ? QVariant(all[index.row()]) : QVariant();
    }
    QVariant headerData(int, Qt::Orientation, int role) const override {
        return role == Qt::DisplayRole ? QVariant("LITERA") : QVariant();
    }
    bool canFetchMore(const QModelIndex &parent) const override {
        return !parent.isValid() && fetched < all.size();
    }
    void fetchMore(const QModelIndex &) override {
        // The row count goes 2, 4, 5: the last batch is min(2, 5 - 4) = 1 row.
        const int more = qMin(2, int(all.size()) - fetched);
        // The last row given is inclusive, so 2 fetched and 2 more announce rows 2 to 3. The count
        // may change only between the begin and end calls, because a proxy updates its row mapping
        // from their signals.
        beginInsertRows({}, fetched, fetched + more - 1);
        fetched += more;
        endInsertRows();
    }
};

TEST(VantelDBGrid, SortingALazyModelSortsAllItsRows) {
    LazyModel model;
    TVantelDBGrid grid;
    grid.setModel(&model);
    grid.setOptionsEx(TVantelDBGrid::goAllowSort);
    grid.TitleClick(0);
    // All five rows must have been fetched for the sort. With only the first batch, e and d, the
    // top row would be d instead of a.
    ASSERT_EQ(grid.model()->rowCount(), 5);
    EXPECT_EQ(grid.model()->index(0, 0).data().toString(), "a");
}

TEST(VantelSortProxy, RowFilter) {
    QStandardItemModel model(0, 1);
    for (const char *s : {"a", "b", "c", "d"})
        model.appendRow(new QStandardItem(s));
    TVantelDBGrid grid;
    grid.setModel(&model);
    int keepFrom = 2;
    grid.Proxy()->setRowFilter([&](int row, const QModelIndex &) { return row >= keepFrom; });
    EXPECT_EQ(grid.model()->rowCount(), 2);
    // The proxy cannot notice that a captured variable has changed, so the filter has to be
    // refreshed by hand. Its argument is the row of the source model: from 2 on keeps c and d,
    // from 3 on only d.
    keepFrom = 3;
    grid.Proxy()->RefreshFilter();
    EXPECT_EQ(grid.model()->rowCount(), 1);
    EXPECT_EQ(grid.model()->index(0, 0).data().toString(), "d");
}

TEST_F(GridFixture, RowShadingStaysWithTheRecords) {
    // Makes 35 rows, too many for the grid's height, so that it can scroll.
    for (int i = 0; i < 30; ++i)
        model.appendRow(
            {new QStandardItem(QString("x%1").arg(i)), new QStandardItem("1"), new QStandardItem("1")});
    grid.setColor(Qt::white);
    showGrid();
    const QColor shade(233, 233, 233);
    EXPECT_EQ(grid.EffectiveRowShadowColor(), shade);
    auto colourOf = [&](int row) {
        // Samples near the right edge of the NIP cell, clear of its short left-aligned text.
        const QRect r = grid.visualRect(grid.model()->index(row, 1));
        return grid.viewport()->grab().toImage().pixelColor(r.right() - 3, r.center().y());
    };
    EXPECT_EQ(colourOf(0), shade);
    EXPECT_EQ(colourOf(1), QColor(Qt::white));
    EXPECT_EQ(colourOf(4), shade);
    // Scrolling must not shift the bands: even rows stay shaded and odd ones white, wherever they
    // are on the screen.
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->value() + 1);
    EXPECT_EQ(colourOf(1), QColor(Qt::white));
    EXPECT_EQ(colourOf(2), shade);
    EXPECT_EQ(colourOf(5), QColor(Qt::white));

    grid.setRowShadowColor(QColor(200, 220, 240));
    EXPECT_EQ(colourOf(2), QColor(200, 220, 240));

    // Selected cells: highlight, shaded one step on a shaded row. Sampled
    // beside the current cell, which the style tints for focus.
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    QPalette pal = grid.palette();
    pal.setColor(QPalette::Highlight, QColor(0, 0, 200));
    grid.setPalette(pal);
    grid.setCurrentIndex(grid.model()->index(2, 0));
    // Each channel moves by 22, dark ones up (0 to 22) and bright ones down (200 to 178), the same
    // step that made 233 of white's 255. The row shadow colour set above plays no part in it.
    EXPECT_EQ(colourOf(2), QColor(22, 22, 178));
    grid.setCurrentIndex(grid.model()->index(3, 0));
    EXPECT_EQ(colourOf(3), QColor(0, 0, 200));

    grid.setOptionsEx({});
    EXPECT_EQ(colourOf(2), QColor(Qt::white));
}

TEST_F(GridFixture, WheelMovesTheCurrentRecord) {
    for (int i = 0; i < 40; ++i)
        model.appendRow(
            {new QStandardItem(QString("x%1").arg(i)), new QStandardItem("1"), new QStandardItem("1")});
    showGrid();
    grid.setCurrentIndex(grid.model()->index(0, 1));
    // A delta of 120 is one notch of a common wheel, and a negative one moves down.
    auto wheel = [&](int delta, Qt::KeyboardModifiers mods) {
        const QPointF at(50, 50);
        QWheelEvent e(at, grid.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid.viewport(), &e);
    };
    wheel(-120, Qt::NoModifier);
    EXPECT_EQ(grid.currentIndex().row(), 1);
    EXPECT_EQ(grid.currentIndex().column(), 1);
    wheel(-60, Qt::NoModifier); // half a notch: nothing yet
    EXPECT_EQ(grid.currentIndex().row(), 1);
    // The two halves add up to a full notch, so the row moves now.
    wheel(-60, Qt::NoModifier);
    EXPECT_EQ(grid.currentIndex().row(), 2);
    // Ctrl moves by a page, which is one row less than fits in the view.
    const int page = grid.viewport()->height() / grid.verticalHeader()->defaultSectionSize() - 1;
    wheel(-120, Qt::ControlModifier);
    EXPECT_EQ(grid.currentIndex().row(), 2 + page);
    // A hundred notches up stop at row 0.
    wheel(120 * 100, Qt::NoModifier);
    EXPECT_EQ(grid.currentIndex().row(), 0);

    // A pending edit is cancelled first.
    const QModelIndex cell = grid.model()->index(0, 0);
    grid.setCurrentIndex(cell);
    grid.edit(cell);
    auto *editor = qobject_cast<QLineEdit *>(grid.indexWidget(cell));
    ASSERT_NE(editor, nullptr);
    editor->setText("zmienione");
    wheel(-120, Qt::NoModifier);
    // The editor is gone, the typed text never reached the model, and the same notch still moved
    // the current row.
    EXPECT_EQ(grid.indexWidget(cell), nullptr);
    EXPECT_EQ(model.item(0, 0)->text(), "Beta");
    EXPECT_EQ(grid.currentIndex().row(), 1);
}

TEST_F(GridFixture, KeysStayOffTheFixedColumns) {
    showGrid();
    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(2, 2));
    QTest::keyClick(&grid, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(grid.currentIndex(), grid.model()->index(2, 0));
    // Already in the first column, so Left stays there and does not pass to another row.
    QTest::keyClick(&grid, Qt::Key_Left);
    EXPECT_EQ(grid.currentIndex(), grid.model()->index(2, 0));
    grid.setCurrentIndex(grid.model()->index(3, 2));
    QTest::keyClick(&grid, Qt::Key_Home);
    EXPECT_EQ(grid.currentIndex(), grid.model()->index(3, 0));
    // After the user moved a column, "first" is the first one shown.
    grid.horizontalHeader()->moveSection(2, 0);
    // Column 2 now stands first, so the shown order is 2, 0, 1, and Home must go to column 2
    // instead of column 0.
    grid.setCurrentIndex(grid.model()->index(3, 1));
    QTest::keyClick(&grid, Qt::Key_Home);
    EXPECT_EQ(grid.currentIndex(), grid.model()->index(3, 2));
}

TEST_F(GridFixture, PopupMenuOnRightButtonRelease) {
    QMenu menu;
    menu.addAction("Kopiuj");
    grid.setPopupMenu(&menu);
    showGrid();
    const QPoint cell = grid.visualRect(grid.model()->index(1, 1)).center();
    // Press and release are sent apart, since the menu has to wait for the release.
    QTest::mousePress(grid.viewport(), Qt::RightButton, {}, cell);
    EXPECT_FALSE(menu.isVisible());
    QTest::mouseRelease(grid.viewport(), Qt::RightButton, {}, cell);
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(menu.pos(), grid.viewport()->mapToGlobal(cell));
    menu.hide();
    QTest::mouseClick(grid.horizontalHeader()->viewport(), Qt::RightButton, {}, QPoint(20, 5));
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
    // Not over the indicator.
    QTest::mouseClick(grid.verticalHeader()->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_FALSE(menu.isVisible());
}

TEST_F(GridFixture, EmptyDataIsClearedAndReported) {
    // Only the rows go; the model and its columns stay. That makes the data empty but active,
    // unlike the grid without a model at the end.
    model.removeRows(0, model.rowCount());
    grid.setColor(QColor(250, 240, 230));
    int calls = 0;
    QObject::connect(&grid, &TVantelDBGrid::OnEmptyDraw, &grid,
                     [&](TVantelDBGrid *, QPainter *p, const QRect &r) {
                         ++calls;
                         p->fillRect(QRect(r.topLeft(), QSize(5, 5)), Qt::red);
                     });
    showGrid();
    const QImage img = grid.viewport()->grab().toImage();
    EXPECT_GT(calls, 0);
    // The red square at the corner shows that the handler's drawing lies over the cleared
    // background, and the far sample that the rest took the grid's colour.
    EXPECT_EQ(img.pixelColor(2, 2), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(100, 100), QColor(250, 240, 230));

    // No model (not active): no empty drawing.
    TVantelDBGrid bare;
    int bareCalls = 0;
    QObject::connect(&bare, &TVantelDBGrid::OnEmptyDraw, &bare, [&] { ++bareCalls; });
    // Grabbing forces a paint, so a count of 0 does not just mean that nothing was drawn.
    bare.grab();
    EXPECT_EQ(bareCalls, 0);
}

TEST_F(GridFixture, LayoutRowHeightAndResize) {
    EXPECT_EQ(grid.verticalHeader()->defaultSectionSize(), QFontMetrics(grid.font()).height() + 2);
    QFont big = grid.font();
    big.setPixelSize(30);
    grid.setFont(big);
    EXPECT_EQ(grid.verticalHeader()->defaultSectionSize(), QFontMetrics(big).height() + 2);

    // Three columns of 300 need 900 pixels in a grid 400 wide, so there is something to scroll.
    for (int c = 0; c < 3; ++c)
        grid.setColumnWidth(c, 300);
    showGrid();
    grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
    ASSERT_GT(grid.horizontalScrollBar()->value(), 0);
    // The columns still need far more than 380, so a value of 0 means that the grid went back to
    // the left edge, not that the scroll range vanished.
    grid.resize(380, 300);
    EXPECT_EQ(grid.horizontalScrollBar()->value(), 0);
}

TEST_F(GridFixture, ModelResetKeepsTheSortUnlessColumnsChange) {
    showGrid();
    click(1);
    EXPECT_EQ(grid.IndexFieldNames(), "NIP:A");
    // The rows are replaced while the columns stay, so NIP:A still applies: the second new row,
    // with NIP 1, comes first.
    model.setRowCount(0);
    model.appendRow({new QStandardItem("b"), new QStandardItem("2"), new QStandardItem("0")});
    model.appendRow({new QStandardItem("a"), new QStandardItem("1"), new QStandardItem("0")});
    EXPECT_EQ(order(), "1 0");
    // Any change in the number of columns drops the sort, even though the NIP column itself is
    // still there.
    model.setColumnCount(2);
    EXPECT_EQ(grid.IndexFieldNames(), "");
    EXPECT_EQ(order(), "0 1");
}

TEST_F(GridFixture, IndicatorAndMarkedColumnEvents) {
    showGrid();
    QSignalSpy indicator(&grid, &TVantelDBGrid::OnIndicatorClick);
    QSignalSpy marked(&grid, &TVantelDBGrid::OnMarkedColumnChange);
    QHeaderView *v = grid.verticalHeader();
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {},
                      QPoint(5, v->sectionViewportPosition(2) + v->sectionSize(2) / 2));
    ASSERT_EQ(indicator.count(), 1);
    EXPECT_EQ(indicator.first().at(1).toInt(), 2);
    EXPECT_EQ(grid.currentIndex().row(), 2);
    // Drops what the indicator click may have emitted. Of the three moves below only the one from
    // column 0 to 2 changes the column; the last one changes just the row and must stay silent.
    marked.clear();
    grid.setCurrentIndex(grid.model()->index(1, 0));
    grid.setCurrentIndex(grid.model()->index(1, 2));
    grid.setCurrentIndex(grid.model()->index(2, 2));
    ASSERT_EQ(marked.count(), 1);
    EXPECT_EQ(marked.first().at(1).toInt(), 2);
}

// A NIP, an amount or a date is never cut, whoever narrows its column: the
// column keeps the width of its widest value (in the value's own font); the
// text column beside it gives way and takes its width back when there is
// room again.
TEST(VantelDBGrid, NumbersKeepEveryDigitInANarrowGrid) {
    QStandardItemModel model(0, 4);
    model.setHorizontalHeaderLabels({"NIP", "NAZWA", "KWOTA", "DATA"});
    QFont bold(QStringLiteral("Tahoma"));
    bold.setPixelSize(12);
    bold.setBold(true);
    const char *const rows[][4] = {
        {"8117960116", "Przedsiębiorstwo Handlowo-Usługowe \"Kowalski i Wspólnicy\"", "1234567.89",
         "2024-01-31"},
        {"5260250274", "Beta", "-12.00", "2024-02-01"},
    };
    for (const auto &r : rows) {
        QList<QStandardItem *> items;
        for (const char *v : r)
            items << new QStandardItem(QString::fromUtf8(v));
        // The NIP gets a bold font of its own, so measuring with the grid's font would give too
        // small a width.
        items[0]->setData(bold, Qt::FontRole);
        items[0]->setTextAlignment(Qt::AlignCenter);
        model.appendRow(items);
    }
    TVantelDBGrid grid;
    grid.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid.setModel(&model);
    grid.resize(340, 150);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    // The window hands out shares of a width that is too small.
    grid.setColumnWidth(0, 30);
    // Columns 0, 2 and 3 are asked to be narrower than their values, and the grid has to overrule
    // that; the 200 for the name is a wish it may cut.
    grid.setColumnWidth(1, 200);
    grid.setColumnWidth(2, 25);
    grid.setColumnWidth(3, 25);

    const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
    // The width left for the text: the column without the margin on both sides and one more pixel.
    auto room = [&](int column) { return grid.columnWidth(column) - 2 * margin - 1; };
    EXPECT_GE(room(0), QFontMetricsF(bold).horizontalAdvance(QStringLiteral("8117960116")));
    EXPECT_GE(room(2), QFontMetricsF(grid.font()).horizontalAdvance(QStringLiteral("1234567.89")));
    EXPECT_GE(room(3), QFontMetricsF(grid.font()).horizontalAdvance(QStringLiteral("2024-01-31")));
    EXPECT_FALSE(grid.IsCodeColumn(1));
    int total = 0;
    for (int c = 0; c < 4; ++c)
        total += grid.columnWidth(c);
    // The widened number columns must not push the total past the view, so the name column pays
    // the difference.
    EXPECT_LE(total, grid.viewport()->width()); // the name gave way
    EXPECT_LT(grid.columnWidth(1), 200);
    EXPECT_FALSE(grid.wordWrap());
    EXPECT_EQ(grid.textElideMode(), Qt::ElideRight);

    // A user dragging the NIP narrower gets its full width back.
    grid.horizontalHeader()->resizeSection(0, 10);
    EXPECT_GE(room(0), QFontMetricsF(bold).horizontalAdvance(QStringLiteral("8117960116")));
    grid.resize(900, 150);
    // The width asked for earlier was remembered while the column was squeezed, so it returns to
    // exactly 200.
    EXPECT_EQ(grid.columnWidth(1), 200);

    // Too narrow for the numbers kept whole: the columns past the edge stay
    // within reach by the scroll bar, which goes again once they fit.
    grid.resize(160, 150);
    // Gives queued events a turn before the scroll bar policy is read.
    QTest::qWait(0);
    EXPECT_EQ(grid.horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_GE(room(3), QFontMetricsF(grid.font()).horizontalAdvance(QStringLiteral("2024-01-31")));
    EXPECT_GT(grid.horizontalScrollBar()->maximum(), 0);
    grid.resize(900, 150);
    QTest::qWait(0);
    EXPECT_EQ(grid.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}
