/*
 * Exercises the main window with stub views and scripted dialogs: start-up refusals, tab
 * switching, hover pictures, frame cursors, closing, saved geometry, and the help and compaction
 * commands. A test builds the window from a view factory and has to call FormCreate before the
 * views exist; clicks then go through the tab pictures or the handlers. Counters in the factory
 * show whether a view was made again, and the dialogs record the questions that were asked. Work
 * the window puts off runs only when the test processes events.
 */
#include "app/frmMain.h"
#include "app/frmSplashTest.h"
#include "shell/Consts.h"
#include "shell/PathInit.h"
#include "uikit/ScriptedDialogs.h"
#include "uikit/StatePicture.h"

#include "common/TestHome.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Counts the views the factory makes.
struct CountingViews {
    int joins = 0, sends = 0, firms = 0, selects = 0;
    // The callbacks capture this, so the counters must outlive every window built from the
    // factory. Each stub is parented to the widget it is given, which then owns it.
    TViewFactory factory() {
        TViewFactory f;
        f.JoinJPK = [this](QWidget *p) {
            ++joins;
            return new QWidget(p);
        };
        f.Wysylka = [this](QWidget *p) {
            ++sends;
            return new QWidget(p);
        };
        f.FirmyBrow = [this](QWidget *p) {
            ++firms;
            return new QWidget(p);
        };
        f.selectLastDocument = [this](QWidget *) { ++selects; };
        return f;
    }
};

// Gives null if the picture is not a TStatePicture. Callers use the result unchecked, so a wrong
// name crashes the test instead of failing an expectation.
TStatePicture *tab(const TfrmMain &w, const char *name) {
    return qobject_cast<TStatePicture *>(w.picture(QLatin1String(name)));
}

// Builds the enter event by hand at the widget's centre, with the same point in widget, window and
// screen coordinates. The real cursor does not move, so code that asks QCursor for the position
// sees something else.
void enter(QWidget *w) {
    const QPointF at(w->width() / 2, w->height() / 2);
    QEnterEvent e(at, w->mapTo(w->window(), at), w->mapToGlobal(at));
    QApplication::sendEvent(w, &e);
}

void leave(QWidget *w) {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

// The order of the members matters: scope takes the address of dialogs, so dialogs must be built
// first and destroyed last. GoogleTest makes a new fixture for each test, so counters and recorded
// questions start empty.
class MainWindow : public ::testing::Test {
protected:
    TScriptedDialogs dialogs;
    TDialogsScope scope{&dialogs};
    CountingViews counts;
};

TEST_F(MainWindow, RefusalsShowTheirMessageAndCreateNoView) {
    struct Case {
        bool connect, dbOk;
        QString message;
    };
    // The first two rows differ only in dbOk and expect the same message, so a missing connection
    // is reported before the database state matters.
    for (const Case &c :
         {Case{false, false, Consts::MsgNoConnection}, Case{false, true, Consts::MsgNoConnection},
          Case{true, false, Consts::MsgUpgradeFailed}}) {
        // The fixture's dialogs serve all three passes; without clearing, the second pass would
        // also see the first one's message.
        dialogs.messages.clear();
        TfrmMain w(counts.factory());
        EXPECT_FALSE(w.FormCreate(c.connect, c.dbOk));
        EXPECT_EQ(dialogs.messages, QStringList{c.message});
        EXPECT_EQ(counts.joins + counts.sends + counts.firms, 0);
        EXPECT_EQ(w.JoinJpk(), nullptr);
    }
}

TEST_F(MainWindow, TabSwitchingCreatesEachViewOnce) {
    TfrmMain w(counts.factory());
    ASSERT_TRUE(w.FormCreate(true, true));
    w.show();
    EXPECT_EQ(TfrmMain::instance(), &w);
    EXPECT_EQ(counts.joins, 1);
    EXPECT_EQ(counts.sends, 1);
    EXPECT_EQ(counts.firms, 1);
    EXPECT_EQ(w.contentTag(), w.frmFirmyBrow()); // the company view was docked last
    EXPECT_TRUE(w.JoinJpk()->isVisible());
    EXPECT_FALSE(w.frmWysylka()->isVisible());

    QWidget *send = w.frmWysylka();
    // Clicks the tab for a view that FormCreate already made: the pointer must stay the same, so
    // the view is shown and not rebuilt.
    w.imgWysylkaInActiveClick();
    EXPECT_EQ(w.frmWysylka(), send);
    w.imgFirmyInActiveClick();
    w.imgScalInActiveClick();
    // The second click lands on the tab that is already current. After five clicks in all the
    // total is still 3, one for each view.
    w.imgScalInActiveClick();
    w.imgWysylkaInActiveClick();
    EXPECT_EQ(counts.joins + counts.sends + counts.firms, 3);
    EXPECT_TRUE(w.frmWysylka()->isVisible());
    EXPECT_FALSE(w.JoinJpk()->isVisible());
    EXPECT_FALSE(w.frmFirmyBrow()->isVisible());
    EXPECT_EQ(w.FActiveButtonViewType(), bvtWysylka);
    EXPECT_EQ(tab(w, "imgWysylka")->look(), TStatePicture::Current);
    EXPECT_EQ(tab(w, "imgScal")->look(), TStatePicture::Idle);
}

TEST_F(MainWindow, TabPicturesFollowTheMouse) {
    TfrmMain w(counts.factory());
    ASSERT_TRUE(w.FormCreate(true, true));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    TStatePicture *firmy = tab(w, "imgFirmy");
    enter(firmy);
    EXPECT_EQ(firmy->look(), TStatePicture::Hovered);
    QTest::mouseClick(firmy, Qt::LeftButton);
    EXPECT_EQ(w.FActiveButtonViewType(), bvtFirmy);
    EXPECT_TRUE(w.frmFirmyBrow()->isVisible());
    // The current tab under the mouse stays hovered and can be clicked again.
    EXPECT_EQ(firmy->look(), TStatePicture::Hovered);
    QTest::mouseClick(firmy, Qt::LeftButton);
    EXPECT_EQ(counts.firms, 1);
    leave(firmy);
    EXPECT_EQ(firmy->look(), TStatePicture::Current);
    // Passing over a tab that is not current must bring back Idle, whereas leaving the current tab
    // above gave Current.
    enter(tab(w, "imgScal"));
    leave(tab(w, "imgScal"));
    EXPECT_EQ(tab(w, "imgScal")->look(), TStatePicture::Idle);
    w.UstawMenu(7); // not a view: every tab idle
    for (const char *n : {"imgScal", "imgWysylka", "imgFirmy", "imgPomoc"})
        EXPECT_EQ(tab(w, n)->look(), TStatePicture::Idle) << n;
}

// The mouse rests on a tab when a modal window closes over it (a document
// preview), then clicks it: redrawing the tabs must not feed enter and leave
// events back into itself (it once recursed until the stack ran out).
TEST_F(MainWindow, ClickOnATabUnderTheMouseAfterAModalWindow) {
    TfrmMain w(counts.factory());
    ASSERT_TRUE(w.FormCreate(true, true));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Every step clicks a tab that is not current, since FormCreate leaves imgScal active. Coming
    // back to imgFirmy at the end also covers a tab that was used before.
    for (const char *name : {"imgFirmy", "imgScal", "imgWysylka", "imgFirmy"}) {
        TStatePicture *t = tab(w, name);
        const QPoint p = t->mapTo(&w, t->rect().center());
        // Moves the real cursor and also sends a move event to the same point, so that code
        // reading either of them agrees on where the mouse is.
        QCursor::setPos(w.mapToGlobal(p));
        QTest::mouseMove(w.windowHandle(), p);
        {
            QDialog preview(&w);
            // Covers the window exactly, so the pointer resting on the tab lies over the dialog
            // while that is open.
            preview.setGeometry(QRect(w.mapToGlobal(QPoint(0, 0)), w.size()));
            // Fires inside the event loop of exec(), which would otherwise never return. With
            // preview as the context object, the timer cannot fire once the dialog is gone.
            QTimer::singleShot(20, &preview, &QDialog::accept);
            preview.exec();
        }
        QTest::mouseMove(w.windowHandle(), p);
        // Clicks through the QWindow and not the widget, so that Qt itself finds the tab under the
        // point and produces the enter and leave events.
        QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, p);
        EXPECT_EQ(t->look(), TStatePicture::Hovered) << name;
    }
    EXPECT_EQ(w.FActiveButtonViewType(), bvtFirmy);
    EXPECT_TRUE(w.frmFirmyBrow()->isVisible());
    EXPECT_FALSE(w.JoinJpk()->isVisible());
}

TEST_F(MainWindow, HoverFollowsTheCursorAfterMenusAndMinimising) {
    TfrmMain w(counts.factory());
    ASSERT_TRUE(w.FormCreate(true, true));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.move(0, 0); // the menu fits the screen there
    TStatePicture *pomoc = tab(w, "imgPomoc");
    enter(pomoc);
    w.imgPomocInActiveClick();
    ASSERT_TRUE(w.MnuPomoc()->isVisible());
    // Under its button, at the button's left edge.
    EXPECT_EQ(w.MnuPomoc()->pos(), pomoc->mapToGlobal(QPoint(0, pomoc->height())));
    // The popup took the mouse: no leave came when the cursor went away.
    QCursor::setPos(w.mapToGlobal(QPoint(500, 400)));
    // Hiding the menu does not correct the picture at once: it is still Hovered on the next line
    // and turns Idle only after events are processed. The correction is queued, and the two checks
    // pin that order.
    w.MnuPomoc()->hide();
    EXPECT_EQ(pomoc->look(), TStatePicture::Hovered);
    QCoreApplication::processEvents();
    EXPECT_EQ(pomoc->look(), TStatePicture::Idle);

    TStatePicture *minimize = tab(w, "imgMinimize");
    enter(minimize);
    QTest::mouseClick(minimize, Qt::LeftButton);
    // Minimising takes the window away from under the mouse without a leave event, so the button
    // must lose its hover when the window comes back.
    w.showNormal();
    QCoreApplication::processEvents();
    EXPECT_EQ(minimize->look(), TStatePicture::Idle);
}

// A pointer resting on a tab while the tabs are redrawn: showing and hiding
// their pictures under it reports entering and leaving, which must not
// make the tabs redraw each other without end.
TEST_F(MainWindow, TabsRedrawnUnderARestingPointer) {
    TfrmMain w(counts.factory());
    w.move(0, 0);
    ASSERT_TRUE(w.FormCreate(true, true));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // This local hides the helper function of the same name for the rest of the test.
    TPictureLabel *tab = w.picture(QStringLiteral("imgWysylka"));
    QCursor::setPos(tab->mapToGlobal(tab->rect().center()));
    QTest::mouseMove(tab, tab->rect().center());
    // Redraws the tabs directly, with no click, while the pointer stays on one of them. Endless
    // recursion would crash the run here, so reaching the checks below is already part of the
    // result.
    for (int view : {int(bvtWysylka), int(bvtScal), int(bvtWysylka), int(bvtFirmy)})
        w.UstawMenu(view);
    w.imgWysylkaInActiveClick();
    EXPECT_EQ(w.FActiveButtonViewType(), bvtWysylka);
    EXPECT_TRUE(w.frmWysylka()->isVisible());
}

TEST_F(MainWindow, SendViewRequestIsQueued) {
    TfrmMain w(counts.factory());
    ASSERT_TRUE(w.FormCreate(true, true));
    w.show();
    w.requestSendView();
    // Nothing happens until the caller's handler has returned.
    EXPECT_EQ(w.FActiveButtonViewType(), bvtScal);
    EXPECT_EQ(counts.selects, 0);
    // Runs the queued request: the view changes, and selectLastDocument is called once. The send
    // view made by FormCreate is used again, so counts.sends stays 1.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.FActiveButtonViewType(), bvtWysylka);
    EXPECT_TRUE(w.frmWysylka()->isVisible());
    EXPECT_EQ(counts.selects, 1);
    EXPECT_EQ(counts.sends, 1);
}

TEST_F(MainWindow, StatusBarAndFrame) {
    TfrmMain w(counts.factory());
    ASSERT_TRUE(w.FormCreate(true, true));
    w.show();
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w.minimumSize(), QSize(1024, 700));
    EXPECT_TRUE(w.statusPanel(0)->text().startsWith(QStringLiteral("  Taliron Test v.")));
    EXPECT_TRUE(w.statusPanel(2)->text().startsWith(QStringLiteral(" Aplikacja ")));
    EXPECT_TRUE(w.statusPanel(2)->text().endsWith(QStringLiteral("bit ")));
    // The middle panel takes whatever the other two leave, which is 250 pixels less than the
    // window: 774 at a width of 1024.
    EXPECT_EQ(w.statusPanel(1)->width(), w.width() - 250);
    TPictureLabel *close = w.picture(QStringLiteral("imgClose"));
    // The buttons are laid out from the right edge with gaps of 10 pixels. The step from maximise
    // to minimise is measured with the close button's width, so a picture of another width would
    // break the expectation below.
    EXPECT_EQ(close->x(), w.width() - close->width() - 10);
    EXPECT_EQ(w.picture(QStringLiteral("imgMinimize"))->x(),
              w.picture(QStringLiteral("imgMaximize"))->x() - close->width() - 10);
}

// When sending does not go to the Ministry's production gateway, the title
// says so, on the task bar and on the drawn title bar between the tabs and
// the window buttons.
TEST_F(MainWindow, TitleSaysWhereSendingGoes) {
    TfrmMain w(counts.factory());
    ASSERT_TRUE(w.FormCreate(true, true));
    w.show();
    // Found by object name, so renaming the label breaks this test although nothing else refers to
    // the name here.
    auto *note = w.findChild<QLabel *>(QStringLiteral("lblTytulBramka"));
    ASSERT_TRUE(note);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Taliron"));
    // isHidden() tells that the label itself was hidden, whereas isVisible() would also be false
    // if merely a parent were not shown.
    EXPECT_TRUE(note->isHidden());
    w.setTitleNote(QStringLiteral("WYSYŁKA TESTOWA"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Taliron – WYSYŁKA TESTOWA"));
    EXPECT_TRUE(note->isVisible());
    EXPECT_GT(note->x(), w.picture(QStringLiteral("imgFirmy"))->geometry().right());
    EXPECT_LT(note->geometry().right(), w.picture(QStringLiteral("imgMinimize"))->x());
    w.setTitleNote(QString());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Taliron"));
    EXPECT_TRUE(note->isHidden());
}

TEST_F(MainWindow, EdgesShowTheSizingCursor) {
    TfrmMain w(counts.factory());
    ASSERT_TRUE(w.FormCreate(true, true));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QWindow *win = w.windowHandle();
    // Sends the move to the QWindow, ahead of any child widget, and reads the cursor from the same
    // window. This way the frame zones are seen even where a child covers the edge.
    auto moveTo = [&](QPoint p) {
        QMouseEvent e(QEvent::MouseMove, p, w.mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(win, &e);
        return win->cursor().shape();
    };
    EXPECT_EQ(moveTo(QPoint(2, 300)), Qt::SizeHorCursor); // left edge, over the content
    EXPECT_EQ(moveTo(QPoint(4, 4)), Qt::SizeFDiagCursor); // top-left corner, over the title bar
    EXPECT_EQ(moveTo(QPoint(w.width() - 3, w.height() - 3)), Qt::SizeFDiagCursor);
    EXPECT_NE(moveTo(QPoint(500, 300)), Qt::SizeHorCursor); // inside: the child's own cursor again
}

TEST_F(MainWindow, MaximiseButtonToggles) {
    TfrmMain w(counts.factory());
    ASSERT_TRUE(w.FormCreate(true, true));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The cache key identifies the pixmap's contents, so a changed key means that another picture
    // was set.
    const qint64 maximise = w.picture(QStringLiteral("imgMaximize"))->pixmap().cacheKey();
    w.ustawWorkArea();
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
    const qint64 restore = w.picture(QStringLiteral("imgMaximize"))->pixmap().cacheKey();
    EXPECT_NE(restore, maximise); // the restore picture
    w.ustawWorkArea();
    EXPECT_FALSE(w.windowState() & Qt::WindowMaximized);
    // Compared with the restore picture and not with the first key, because a picture that is
    // loaded again may get a new key.
    EXPECT_NE(w.picture(QStringLiteral("imgMaximize"))->pixmap().cacheKey(), restore);
}

TEST_F(MainWindow, CloseButtonAsksFirst) {
    TfrmMain w(counts.factory());
    ASSERT_TRUE(w.FormCreate(true, true));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    TPictureLabel *close = w.picture(QStringLiteral("imgClose"));
    // No answer is scripted yet, which counts as no: the question is recorded and the window stays
    // open.
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(dialogs.questions, QStringList{Consts::MsgCloseProgram});
    EXPECT_TRUE(w.isVisible());
    dialogs.answers = {true};
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
}

// The close button asks what the send view says while it sends.
TEST_F(MainWindow, CloseButtonAsksTheSendViewsQuestionDuringASend) {
    TViewFactory views = counts.factory();
    QString sending = QStringLiteral("Trwa wysyłanie dokumentów (2 z 5).");
    // Reads sending by reference, so the test can change the state between clicks. An empty string
    // means that no send is running, and the window then asks its ordinary question.
    views.closeQuestion = [&](QWidget *sendView) {
        EXPECT_NE(sendView, nullptr);
        return sending;
    };
    TfrmMain w(views);
    ASSERT_TRUE(w.FormCreate(true, true));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    TPictureLabel *close = w.picture(QStringLiteral("imgClose"));
    QTest::mouseClick(close, Qt::LeftButton);
    // The first click was refused, so the window is still there for a second one. The recorded
    // questions then show both texts in order.
    sending.clear(); // the send is over
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(dialogs.questions,
              (QStringList{QStringLiteral("Trwa wysyłanie dokumentów (2 z 5)."), Consts::MsgCloseProgram}));
}

// The window's place and size, and whether it was maximised, come back at
// the next start, fitted to the screen.
TEST_F(MainWindow, PlaceSizeAndMaximisedStateAreKept) {
    // Gives the window its own home directory for the settings file. It must stand before the
    // first window, since the saved place is read during construction.
    TestHome home;
    TPathInit paths(home.path());
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    // Just above the minimum of 1024 by 700, so the size is not clamped. The offsets 10 and 20
    // differ, so swapped coordinates would show on a screen that starts at 0, 0.
    const QRect wanted(room.left() + 10, room.top() + 20, 1030, 710);
    const QString file = home.file(QStringLiteral("ini/Okno.ini"));
    {
        TfrmMain w(counts.factory());
        ASSERT_TRUE(w.FormCreate(true, true));
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.setGeometry(wanted);
        // Closing writes the geometry; the next block reads the file after this window is
        // destroyed.
        w.close();
    }
    {
        const QSettings saved(file, QSettings::IniFormat);
        EXPECT_EQ(QRect(saved.value("Okno/Lewo").toInt(), saved.value("Okno/Gora").toInt(),
                        saved.value("Okno/Szerokosc").toInt(), saved.value("Okno/Wysokosc").toInt()),
                  wanted);
        TfrmMain w(counts.factory());
        // Exactly where it was, where the screen has room for it (the
        // test's screen may be smaller than the window's minimum).
        if (room.contains(wanted)) {
            EXPECT_EQ(w.geometry(), wanted);
        } else {
            EXPECT_TRUE(room.contains(w.geometry().topLeft()));
            // On a screen of 800 by 600, for example, the saved 1030 by 710 is first cut to 800 by
            // 600 and then raised to the minimum, 1024 by 700. The minimum wins over the screen.
            EXPECT_EQ(w.size(), w.minimumSize().expandedTo(wanted.size().boundedTo(room.size())));
        }
        EXPECT_FALSE(w.windowState() & Qt::WindowMaximized);
        ASSERT_TRUE(w.FormCreate(true, true));
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.ustawWorkArea(); // maximised
        ASSERT_TRUE(w.windowState() & Qt::WindowMaximized);
        w.close();
    }
    {
        TfrmMain w(counts.factory());
        // The state is already set by the constructor, before FormCreate or show.
        EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
    }
    EXPECT_EQ(QSettings(file, QSettings::IniFormat).value("Okno/Zmaksymalizowane").toInt(), 1);
    // A size the screen no longer has: fitted, never below the minimum.
    QSettings s(file, QSettings::IniFormat);
    // Too wide, too low and beyond the right edge at once, with the maximised flag cleared so that
    // the stored rectangle is what counts.
    s.setValue(QStringLiteral("Okno/Szerokosc"), room.width() + 500);
    s.setValue(QStringLiteral("Okno/Wysokosc"), 100);
    s.setValue(QStringLiteral("Okno/Lewo"), room.right() + 2000);
    s.setValue(QStringLiteral("Okno/Zmaksymalizowane"), 0);
    // Writes the values to disk now; otherwise they could still be waiting in memory when the
    // window reads the file.
    s.sync();
    TfrmMain w(counts.factory());
    EXPECT_TRUE(room.contains(w.geometry().topLeft())) << w.geometry().x();
    // On a screen narrower than 1024 the window's minimum width is the limit, so the window may
    // then be wider than the screen.
    EXPECT_LE(w.width(), qMax(room.width(), 1024));
    EXPECT_GE(w.height(), 700);
}

TEST_F(MainWindow, CompactionStartsTheCompactorWithOneArgument) {
    TestHome home;
    TPathInit paths(home.path());
    TfrmMain w(counts.factory());
    ASSERT_TRUE(w.FormCreate(true, true));
    w.show();
    QString program;
    QStringList args;
    QProcessEnvironment env;
    int starts = 0;
    // Stands in for starting a process: it keeps what it was given and reports success, so nothing
    // is launched.
    w.setLauncher([&](const QString &p, const QStringList &a, const QProcessEnvironment &e) {
        ++starts;
        program = p;
        args = a;
        env = e;
        return true;
    });
    w.Kompaktujbazdanych1Click(); // answered no
    EXPECT_EQ(starts, 0);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(dialogs.questions, QStringList{Consts::MsgCompact});

    dialogs.answers = {true};
    w.Kompaktujbazdanych1Click();
    EXPECT_EQ(starts, 1);
    // The compactor is expected beside the running program. Its single argument is this program's
    // own path, and the home directory travels in the environment. After a successful start the
    // main window closes.
    EXPECT_EQ(program, QCoreApplication::applicationDirPath() + QStringLiteral("/VivazizAZU"));
    EXPECT_EQ(args, QStringList{QCoreApplication::applicationFilePath()});
    EXPECT_EQ(env.value(QStringLiteral("TALIRON_HOME")), home.path());
    EXPECT_FALSE(w.isVisible());
}

TEST_F(MainWindow, HelpMenu) {
    TestHome home;
    TPathInit paths(home.path());
    TfrmMain w(counts.factory());
    ASSERT_TRUE(w.FormCreate(true, true));
    w.show();
    QStringList captions;
    for (QAction *a : w.MnuPomoc()->actions())
        if (!a->isSeparator())
            captions << a->text();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Pomoc"), QStringLiteral("Kompaktuj bazę danych"),
                                     QStringLiteral("O programie")}));
    bool closeShown = false;
    // Replaces the modal loop, so no dialog waits for a user. The close picture has to be checked
    // in here, while the dialog surely exists; the help window fails the cast and leaves the flag
    // alone.
    dialogs.onExec = [&](QDialog *d) {
        if (auto *about = qobject_cast<TfrmSplashTest *>(d))
            closeShown = !about->imgZamknij()->isHidden();
        return int(QDialog::Accepted);
    };
    w.Pomoc1Click();
    w.Oprogramie1Click();
    // Dialogs are recorded by class name, which also proves the order in which they ran.
    EXPECT_EQ(dialogs.executed, (QStringList{QStringLiteral("TShowHelp"), QStringLiteral("TfrmSplashTest")}));
    EXPECT_TRUE(closeShown);
}
} // namespace
