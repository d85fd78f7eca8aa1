/*
 * Covers painting, edge detection and mouse handling of the panel. Painting is checked by grabbing
 * the widget and reading pixels, and edge detection by calling the static functions with plain
 * points. Dragging is checked with simulated mouse events on a shown parent, followed by a look at
 * the panel's geometry. Mouse positions are relative to the panel, not to its parent, so they have
 * to be read against where the panel stands at that moment.
 */
#include "widgets/VantelPanel.h"
#include "widgets/VantelGraphics.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

TEST(VantelPanel, PaintsBevelColourGradientAndBackground) {
    TVantelPanel p;
    p.resize(40, 30);
    p.setColor(QColor(10, 20, 30));
    QImage img = p.grab().toImage();
    EXPECT_EQ(img.pixelColor(0, 15), QColor(Qt::white)); // raised bevel
    EXPECT_EQ(img.pixelColor(39, 15), QColor(160, 160, 160));
    EXPECT_EQ(img.pixelColor(5, 15), QColor(10, 20, 30));

    // Without the bevel the gradient reaches the outermost rows, so rows 0 and 29 can be checked
    // as its two ends.
    p.setBevelOuter(TVantelPanel::bvNone);
    p.setGradient(gkVertical);
    p.setGradientColor(QColor(210, 220, 230));
    img = p.grab().toImage();
    for (int y : {0, 11, 29})
        EXPECT_EQ(img.pixelColor(5, y), GradientStep(QColor(10, 20, 30), QColor(210, 220, 230), y, 30)) << y;

    // A 2x1 tile, magenta on the left: with transparency the gradient shows
    // through every second column.
    QPixmap tile(2, 1);
    {
        QPainter tp(&tile);
        tp.fillRect(0, 0, 1, 1, QColor(255, 0, 255));
        tp.fillRect(1, 0, 1, 1, QColor(1, 2, 3));
    }
    p.setBackground(tile);
    img = p.grab().toImage();
    // The tile repeats from the left edge, so even columns take its first pixel and odd columns
    // its second.
    EXPECT_EQ(img.pixelColor(4, 3), QColor(255, 0, 255));
    EXPECT_EQ(img.pixelColor(5, 3), QColor(1, 2, 3));
    p.setBackgroundTransparent(true);
    img = p.grab().toImage();
    EXPECT_EQ(img.pixelColor(4, 3), GradientStep(QColor(10, 20, 30), QColor(210, 220, 230), 3, 30));
    EXPECT_EQ(img.pixelColor(5, 3), QColor(1, 2, 3));
}

TEST(VantelPanel, TransparentShowsTheParent) {
    QWidget parent;
    // The parent fills itself with a known colour, which gives the transparent panel something
    // definite to show.
    parent.setAutoFillBackground(true);
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, QColor(0, 128, 0));
    parent.setPalette(pal);
    parent.resize(50, 50);
    auto *p = new TVantelPanel(&parent);
    p->setGeometry(10, 10, 30, 30);
    p->setBevelOuter(TVantelPanel::bvNone);
    p->setColor(QColor(200, 0, 0));
    EXPECT_EQ(parent.grab().toImage().pixelColor(20, 20), QColor(200, 0, 0));
    p->setTransparent(true);
    // The point is 10,10 inside the panel. The red set earlier is still its colour, but it is no
    // longer painted.
    EXPECT_EQ(parent.grab().toImage().pixelColor(20, 20), QColor(0, 128, 0));
}

TEST(VantelPanel, EdgesWithinTwoPixelsOfAllowedSides) {
    const QRect r(0, 0, 100, 50);
    using P = TVantelPanel;
    // In this 100 by 50 rectangle the last column is 99 and the last row 49. Column 2 still counts
    // as the left edge and column 3 does not.
    const P::TAllowSize all(P::asLeft | P::asRight | P::asTop | P::asBottom);
    struct Case {
        QPoint pos;
        P::TAllowSize allowed;
        Qt::Edges edges;
        Qt::CursorShape cursor;
    } cases[] = {
        {{50, 25}, all, {}, Qt::ArrowCursor},
        {{0, 25}, all, Qt::LeftEdge, Qt::SizeHorCursor},
        {{2, 25}, all, Qt::LeftEdge, Qt::SizeHorCursor},
        {{3, 25}, all, {}, Qt::ArrowCursor},
        {{99, 25}, all, Qt::RightEdge, Qt::SizeHorCursor},
        {{50, 48}, all, Qt::BottomEdge, Qt::SizeVerCursor},
        {{1, 1}, all, Qt::LeftEdge | Qt::TopEdge, Qt::SizeFDiagCursor},
        {{99, 49}, all, Qt::RightEdge | Qt::BottomEdge, Qt::SizeFDiagCursor},
        {{98, 0}, all, Qt::RightEdge | Qt::TopEdge, Qt::SizeBDiagCursor},
        {{0, 49}, all, Qt::LeftEdge | Qt::BottomEdge, Qt::SizeBDiagCursor},
        {{0, 25}, P::TAllowSize(P::asRight), {}, Qt::ArrowCursor},
        {{1, 1}, P::TAllowSize(P::asTop), Qt::TopEdge, Qt::SizeVerCursor},
    };
    for (const Case &c : cases) {
        const Qt::Edges e = P::EdgesAt(r, c.pos, c.allowed);
        EXPECT_EQ(e, c.edges) << c.pos.x() << "," << c.pos.y();
        EXPECT_EQ(P::CursorFor(e), c.cursor) << c.pos.x() << "," << c.pos.y();
    }
}

TEST(VantelPanel, ChildPanelMovesAndSizesWithinItsParent) {
    QWidget parent;
    parent.resize(400, 300);
    auto *p = new TVantelPanel(&parent);
    p->setGeometry(50, 50, 100, 60);
    // With both switched on, the place of the press decides: an edge sizes and the inside moves.
    p->setCanMove(true);
    p->setCanSize(true);
    // The spy is attached before the drags so that it can show that none of them counts as a
    // click.
    QSignalSpy clicks(p, &TVantelPanel::OnClick);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

    // The sizing cursor at an edge, none inside.
    QTest::mouseMove(p, QPoint(99, 30));
    EXPECT_EQ(p->cursor().shape(), Qt::SizeHorCursor);
    QTest::mouseMove(p, QPoint(50, 30));
    EXPECT_EQ(p->cursor().shape(), Qt::ArrowCursor);

    // Move by the inside.
    QTest::mousePress(p, Qt::LeftButton, {}, QPoint(50, 30));
    // The pointer travels 20 right and 10 down, taking the panel from 50,50 to 70,60. The release
    // gives the same local point on a panel that has already moved, and must not shift it again.
    QTest::mouseMove(p, QPoint(70, 40));
    QTest::mouseRelease(p, Qt::LeftButton, {}, QPoint(70, 40));
    EXPECT_EQ(p->geometry(), QRect(70, 60, 100, 60));

    // Size by the right edge, then by the top-left corner.
    QTest::mousePress(p, Qt::LeftButton, {}, QPoint(99, 30));
    // A press in the last column grips the right edge, and 30 pixels of travel widen the panel
    // from 100 to 130 with its left side fixed.
    QTest::mouseMove(p, QPoint(129, 30));
    QTest::mouseRelease(p, Qt::LeftButton, {}, QPoint(129, 30));
    EXPECT_EQ(p->geometry(), QRect(70, 60, 130, 60));
    // (QTest reads a null point as the centre: press at 1,1.)
    QTest::mousePress(p, Qt::LeftButton, {}, QPoint(1, 1));
    // From 1,1 the pointer goes 10 left and 5 up. The left side moves from 70 to 60 and the top
    // from 60 to 55, while width and height grow by the same amounts, to 140 and 65, so the
    // opposite corner stays put.
    QTest::mouseMove(p, QPoint(-9, -4));
    QTest::mouseRelease(p, Qt::LeftButton, {}, QPoint(-9, -4));
    EXPECT_EQ(p->geometry(), QRect(60, 55, 140, 65));
    EXPECT_EQ(clicks.count(), 0);

    // Right edge not allowed and no moving: a press there is a click.
    p->setAllowSize(TVantelPanel::asLeft);
    p->setCanMove(false);
    // The panel is now 140 wide, so 139 is its last column.
    QTest::mouseClick(p, Qt::LeftButton, {}, QPoint(139, 30));
    EXPECT_EQ(p->geometry(), QRect(60, 55, 140, 65));
    EXPECT_EQ(clicks.count(), 1);
}

TEST(VantelPanel, PanelInALayoutDoesNotMove) {
    QWidget parent;
    auto *layout = new QHBoxLayout(&parent);
    auto *p = new TVantelPanel(&parent);
    layout->addWidget(p);
    p->setCanMove(true);
    parent.resize(200, 100);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    // The geometry is taken once the window is exposed, when the layout has placed the panel.
    const QRect before = p->geometry();
    // This is the same drag that moves a free panel by 20,10. Here the layout owns the position,
    // so the geometry must stay as it was even with moving switched on.
    QTest::mousePress(p, Qt::LeftButton, {}, QPoint(50, 30));
    QTest::mouseMove(p, QPoint(70, 40));
    QTest::mouseRelease(p, Qt::LeftButton, {}, QPoint(70, 40));
    EXPECT_EQ(p->geometry(), before);
}
