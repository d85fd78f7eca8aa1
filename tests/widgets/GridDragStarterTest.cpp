#include "widgets/GridDragStarter.h"

#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The viewport's last events come while the list is being destroyed, when
// it is only a QWidget: the starter must not call the list then (the
// sanitizer build catches such a call).
TEST(GridDragStarter, ListGoesWithItsStarterWhileShown) {
    QStandardItemModel model(3, 1);
    auto *view = new QTableView;
    view->setModel(&model);
    new TGridDragStarter(view, QStringLiteral("application/x-test"), [] { return 1; });
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    delete view;
    SUCCEED();
}

} // namespace
