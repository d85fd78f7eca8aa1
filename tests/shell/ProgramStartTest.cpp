#include "app/ProgramStart.h"
#include "app/DatabaseViews.h"
#include "app/frmMain.h"
#include "app/frmSplashTest.h"
#include "common/Error.h"
#include "shell/Consts.h"
#include "store/QueryModel.h"
#include "store/dmJPK.h"
#include "uikit/ScriptedDialogs.h"

#include "common/TestHome.h"

#include <QFile>
#include <QLabel>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// The views of the start, counted, each noting whether the database had
// been upgraded and was usable from the window's thread when it was made.
struct Views {
    std::atomic<int> made{0};
    bool madeBeforeUpgrade = false;
    bool connectionOnOtherThread = false;
    QThread *moduleThread = nullptr;

    TViewFactory make(TdmJPK &dm) {
        auto view = [this, &dm](QWidget *parent) -> QWidget * {
            ++made;
            madeBeforeUpgrade |= !dm.isDBOK();
            connectionOnOtherThread |= dm.thread() != QThread::currentThread() || !dm.Connection().isOpen();
            return new QWidget(parent);
        };
        TViewFactory views;
        views.JoinJPK = views.Wysylka = views.FirmyBrow = view;
        return views;
    }
    TProgramStart::TModuleLoader loader() {
        return [this] {
            moduleThread = QThread::currentThread();
            return std::make_unique<TDatabaseViews>(
                [this](const TPathInit &, TdmJPK &dm) { return make(dm); });
        };
    }
};

class ProgramStart : public ::testing::Test {
protected:
    TScriptedDialogs dialogs;
    TDialogsScope scope{&dialogs};
    Views views;

    // Waits for a start to end; the exit code it finished with, -1 if it
    // did not.
    static int finish(TProgramStart &start) {
        if (!QTest::qWaitFor([&] { return start.isDone(); }, 30000))
            return -1;
        return start.exitCode();
    }
    static int run(TProgramStart &start) {
        start.start();
        return finish(start);
    }
};

TEST_F(ProgramStart, RefusedDatabaseEndsWithItsMessageAndNoView) {
    struct Case {
        TestHome::Db db;
        bool dropScripts;
        QString message;
    };
    for (const Case &c : {Case{TestHome::Db::None, false, Consts::MsgNoConnection},
                          Case{TestHome::Db::Base, true, Consts::MsgUpgradeFailed}}) {
        dialogs.messages.clear();
        TestHome home(c.db);
        if (c.dropScripts) {
            ASSERT_TRUE(QFile::remove(home.file(QStringLiteral("sql/jpk.sql"))));
        }
        TProgramStart start(home.path(), views.loader());
        EXPECT_EQ(run(start), 1);
        EXPECT_EQ(dialogs.messages, QStringList{c.message});
        EXPECT_EQ(views.made, 0);
        EXPECT_EQ(start.mainWindow().JoinJpk(), nullptr);
        EXPECT_EQ(start.splash(), nullptr);
    }
}

TEST_F(ProgramStart, WindowFirstThenTheDatabaseOffTheGuiThreadThenTheViews) {
    TestHome home(TestHome::Db::Upgraded);
    TProgramStart start(home.path(), views.loader());
    start.start();
    // The frame shows at once, saying what it waits for; no view yet.
    TfrmMain &w = start.mainWindow();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.isStarting());
    auto *state = w.findChild<QLabel *>(QStringLiteral("lblStartState"));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->text(), TProgramStart::OpeningText);
    EXPECT_EQ(w.JoinJpk(), nullptr);
    // The splash comes over it once it is painted, and stays while the
    // database opens.
    ASSERT_TRUE(QTest::qWaitFor([&] { return start.splash() != nullptr || start.isDone(); }, 5000));
    if (!start.isDone()) {
        EXPECT_TRUE(start.splash()->isVisible());
    }

    EXPECT_EQ(finish(start), 0);
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_NE(views.moduleThread, nullptr);
    EXPECT_NE(views.moduleThread, QThread::currentThread());
    // The view shown first; the others follow once it has been painted.
    EXPECT_EQ(views.made, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return views.made == 3; }, 5000));
    EXPECT_FALSE(views.madeBeforeUpgrade);
    EXPECT_FALSE(views.connectionOnOtherThread);
    EXPECT_FALSE(w.isStarting());
    EXPECT_EQ(w.findChild<QLabel *>(QStringLiteral("lblStartState")), nullptr);
    EXPECT_TRUE(w.JoinJpk()->isVisible());
    EXPECT_EQ(start.splash(), nullptr);

    // The data module made on the worker is the window's: its connection
    // and models work here.
    auto *module = static_cast<TDatabaseViews *>(start.module());
    TdmJPK *dm = module->dataModule();
    ASSERT_NE(dm, nullptr);
    EXPECT_EQ(dm->thread(), QThread::currentThread());
    QSqlQuery q(dm->Connection());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM JPKDOKUMENTY")));
    EXPECT_TRUE(q.next());
    EXPECT_TRUE(dm->ViewJPKDokumenty()->refresh());
}

TEST_F(ProgramStart, TabClickedDuringTheStartIsShownOnceTheViewsAreThere) {
    TestHome home(TestHome::Db::Upgraded);
    TProgramStart start(home.path(), views.loader());
    start.start();
    TfrmMain &w = start.mainWindow();
    w.imgWysylkaInActiveClick();
    w.imgFirmyInActiveClick();
    // Lit at once, no view made for it.
    EXPECT_EQ(w.FActiveButtonViewType(), bvtFirmy);
    EXPECT_EQ(w.frmFirmyBrow(), nullptr);
    EXPECT_EQ(finish(start), 0);
    // Its view made first and shown; the others follow hidden, each once.
    EXPECT_EQ(views.made, 1);
    EXPECT_EQ(w.FActiveButtonViewType(), bvtFirmy);
    ASSERT_NE(w.frmFirmyBrow(), nullptr);
    EXPECT_TRUE(w.frmFirmyBrow()->isVisible());
    QWidget *firms = w.frmFirmyBrow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.JoinJpk() && w.frmWysylka(); }, 5000));
    QTest::qWait(20);
    EXPECT_EQ(views.made, 3);
    EXPECT_EQ(w.frmFirmyBrow(), firms);
    EXPECT_TRUE(firms->isVisible());
    EXPECT_FALSE(w.JoinJpk()->isVisible());
    EXPECT_FALSE(w.frmWysylka()->isVisible());
    // A click now only shows its view.
    w.imgWysylkaInActiveClick();
    EXPECT_EQ(views.made, 3);
    EXPECT_TRUE(w.frmWysylka()->isVisible());
}

TEST_F(ProgramStart, ModuleThatCannotBeLoadedEndsWithItsReason) {
    TestHome home(TestHome::Db::Upgraded);
    TProgramStart start(home.path(), []() -> std::unique_ptr<TViewModule> {
        throw TError(QStringLiteral("Nie można wczytać modułu programu \"x\": brak pliku"));
    });
    EXPECT_EQ(run(start), 3);
    EXPECT_EQ(dialogs.messages,
              QStringList{QStringLiteral("Nie można wczytać modułu programu \"x\": brak pliku")});
    EXPECT_EQ(start.mainWindow().JoinJpk(), nullptr);
}

TEST_F(ProgramStart, ViewThatCannotBeMadeEndsTheStartWithItsMessage) {
    TestHome home(TestHome::Db::Upgraded);
    const QString why = QStringLiteral("Nie można odczytać listy dokumentów");
    TProgramStart start(home.path(), [&why] {
        return std::make_unique<TDatabaseViews>([&why](const TPathInit &, TdmJPK &) {
            TViewFactory f;
            f.JoinJPK = [&why](QWidget *) -> QWidget * { throw TError(why); };
            return f;
        });
    });
    EXPECT_EQ(run(start), 3);
    EXPECT_EQ(dialogs.messages, QStringList{why});
    EXPECT_EQ(start.splash(), nullptr);
}

TEST_F(ProgramStart, WindowClosedDuringTheStartMakesNoViews) {
    TestHome home(TestHome::Db::Upgraded);
    TProgramStart start(home.path(), views.loader());
    start.start();
    start.mainWindow().close();
    EXPECT_EQ(finish(start), 0);
    EXPECT_EQ(views.made, 0);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// The program ends (its event loop quits) while the database is still
// being opened: the work is waited for and the database is free after.
TEST_F(ProgramStart, EndingDuringTheStartWaitsForTheWorkAndFreesTheDatabase) {
    TestHome home(TestHome::Db::Upgraded);
    std::atomic<bool> opening{false};
    {
        TProgramStart start(home.path(), [&]() -> std::unique_ptr<TViewModule> {
            opening = true;
            return std::make_unique<TDatabaseViews>(
                [&](const TPathInit &, TdmJPK &dm) { return views.make(dm); });
        });
        start.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return opening.load(); }, 5000));
    }
    EXPECT_EQ(views.made, 0);
    TPathInit paths(home.path());
    TdmJPK dm;
    EXPECT_TRUE(dm.isConnect() && dm.isDBOK()) << dm.lastError().toStdString();
}

} // namespace
