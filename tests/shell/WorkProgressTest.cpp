// The views' busy state: what it refuses, the cursor, and a close put off
// until the work has ended.

#include "uikit/WorkProgress.h"
#include "uikit/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
QWidget *child(QWidget *parent, const char *name) {
    return parent->findChild<QWidget *>(QLatin1String(name));
}
} // namespace

TEST(WorkProgress, BusyStateGuardsTheCommandsAndPutsOffAClose) {
    QWidget window;
    auto *progress = new TWorkProgress(&window);
    auto *button = new QPushButton(&window);
    QAction action;
    progress->guard(button);
    progress->guard(&action);
    window.show();
    QSignalSpy busy(progress, &TWorkProgress::busyChanged);
    EXPECT_FALSE(progress->refuseWhileBusy());

    progress->begin(QStringLiteral("Sprawdzanie"), true);
    progress->begin(QStringLiteral("Scalanie"), false); // the next step of the same work
    EXPECT_TRUE(progress->isBusy());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(action.isEnabled());
    EXPECT_TRUE(progress->refuseWhileBusy());
    EXPECT_EQ(progress->text(), QStringLiteral("Scalanie"));
    EXPECT_TRUE(child(progress, "WorkProgressCancel")->isHidden());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);

    // A window shown meanwhile is answered with the normal cursor.
    QDialog question;
    Qt::CursorShape during = Qt::BusyCursor;
    QTimer::singleShot(0, &question, [&] {
        during = QApplication::overrideCursor()->shape();
        question.accept();
    });
    TDialogs().exec(&question);
    EXPECT_EQ(during, Qt::ArrowCursor);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);

    // A close waits: the work is asked to stop, the window stays.
    int stops = 0;
    QCloseEvent close;
    EXPECT_TRUE(progress->closeAfterWork(&close, [&] { ++stops; }));
    EXPECT_FALSE(close.isAccepted());
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(window.isVisible());

    progress->end();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(action.isEnabled());
    EXPECT_EQ(busy.count(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); })); // the close put off comes now

    // Nothing runs: a close goes its way.
    QCloseEvent later;
    EXPECT_FALSE(progress->closeAfterWork(&later, [&] { ++stops; }));
    EXPECT_EQ(stops, 1);
}

// A text too long for the line keeps its start, which says what is done;
// a file's name gives way first.
TEST(WorkProgress, ALongTextKeepsItsStart) {
    const QFontMetrics fm(QApplication::font());
    const QString text =
        QStringLiteral("Scalanie grupy 3 z 20: Przedsiębiorstwo Handlowo-Usługowe „Ćma” — 2026-03");
    const int width = fm.horizontalAdvance(QStringLiteral("Scalanie grupy 3 z 20: Przedsiębiorstwo"));
    const QString shown = TWorkProgress::elided(text, fm, width);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Scalanie grupy 3 z 20: "))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("…")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("03"))) << shown.toStdString();
    EXPECT_LE(fm.horizontalAdvance(shown), width);
    // No file's name: the end goes.
    const QString plain = QStringLiteral("Scalanie, sprawdzanie nagłówków grupy");
    const QString cut =
        TWorkProgress::elided(plain, fm, fm.horizontalAdvance(QStringLiteral("Scalanie, spraw")));
    EXPECT_TRUE(cut.startsWith(QStringLiteral("Scalanie"))) << cut.toStdString();
    EXPECT_TRUE(cut.endsWith(QStringLiteral("…")));
    EXPECT_EQ(TWorkProgress::elided(plain, fm, 2000), plain);
}
