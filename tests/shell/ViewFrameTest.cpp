// The views' frame: a splitter the user moves keeps its share of the view
// through later resizes.

#include "uikit/ViewFrame.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSplitter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {
// Drags the handle before the splitter's widget index by the offset.
void drag(QSplitter *splitter, int index, const QPoint &by) {
    QSplitterHandle *handle = splitter->handle(index);
    const QPoint at = handle->rect().center();
    // sendEvent delivers at once, without the event loop, so the splitter has taken the whole drag
    // when drag() returns. During the move no button changes, hence NoButton, but the left one
    // must be reported as held.
    const auto send = [handle](QEvent::Type type, const QPoint &pos, Qt::MouseButton button,
                               Qt::MouseButtons held) {
        QMouseEvent e(type, pos, handle->mapToGlobal(pos), button, held, Qt::NoModifier);
        QApplication::sendEvent(handle, &e);
    };
    send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, at + by, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at + by, Qt::LeftButton, Qt::NoButton);
}
} // namespace

TEST(ViewFrame, AMovedSplitterKeepsItsShareThroughResizes) {
    QWidget view;
    auto *layout = new QVBoxLayout(&view);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *frame = new TViewFrame(&view, &view, true, TViewFrame::Handles::Thin);
    layout->addWidget(frame->splitter2());
    // A QSplitter takes in widgets created as its children, in order of creation: log is the first
    // of splitter1, bin the second of splitter3.
    QWidget *log = new QWidget(frame->splitter1());
    new QWidget(frame->splitter1());
    new QWidget(frame->splitter3());
    QWidget *bin = new QWidget(frame->splitter3());
    frame->finish();
    frame->setShares(0.25, 0.3, 0.1);
    // The layout must pass the new size on to the splitters before the shares are applied, or they
    // would be taken of the old size.
    const auto resize = [&](int width, int height) {
        view.resize(width, height);
        layout->activate();
        frame->applyShares();
    };
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    resize(1000, 600);
    // The shares of a 1000 x 600 view: 0.25 * 600 = 150, 0.3 * 1000 = 300 and 0.1 * 600 = 60.
    EXPECT_EQ(log->height(), 150);
    EXPECT_EQ(frame->panelPrawy()->width(), 300);
    EXPECT_EQ(bin->height(), 60);

    // The handle follows the mouse to within its own width.
    drag(frame->splitter2(), 1, QPoint(-100, 0));
    const int right = frame->panelPrawy()->width();
    EXPECT_NEAR(right, 400, 2);
    EXPECT_DOUBLE_EQ(frame->s2Procent(), right / 1000.0);
    drag(frame->splitter1(), 1, QPoint(0, 30));
    const int top = log->height();
    EXPECT_NEAR(top, 180, 2);
    EXPECT_DOUBLE_EQ(frame->s1Procent(), top / 600.0);

    resize(1500, 900);
    // Sizes are cut to whole pixels: a panel left 399 wide has the share 0.399, and 1500 * 0.399 =
    // 598.5 gives 598. The bin was not dragged, so it keeps 0.1 of 900.
    EXPECT_EQ(frame->panelPrawy()->width(), int(1500 * (right / 1000.0)));
    EXPECT_EQ(log->height(), int(900 * (top / 600.0)));
    EXPECT_EQ(bin->height(), 90);
}
