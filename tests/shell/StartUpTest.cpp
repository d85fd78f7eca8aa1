#include "shell/StartUp.h"
#include "shell/Consts.h"
#include "shell/PathInit.h"
#include "shell/ScriptedDialogs.h"
#include "shell/frmMain.h"
#include "store/dmJPK.h"

#include "common/TestHome.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// The program's start sequence against a real data module.
struct Started {
    TScriptedDialogs dialogs;
    TDialogsScope scope{&dialogs};
    bool ok = false;
    bool viewsMade = false;

    explicit Started(const TestHome &home) {
        TStartUp started(home.path(), TViewFactory{});
        ok = started.ok();
        viewsMade = started.mainWindow().JoinJpk() != nullptr;
    }
};

TEST(StartUp, MissingDatabaseEndsWithItsMessage) {
    TestHome home;
    Started s(home);
    EXPECT_FALSE(s.ok);
    EXPECT_FALSE(s.viewsMade);
    EXPECT_EQ(s.dialogs.messages, QStringList{Consts::MsgNoConnection});
}

TEST(StartUp, FailedUpgradeEndsWithItsMessage) {
    TestHome home(TestHome::Db::Base);
    ASSERT_TRUE(QFile::remove(home.file(QStringLiteral("sql/jpk.sql"))));
    Started s(home);
    EXPECT_FALSE(s.ok);
    EXPECT_FALSE(s.viewsMade);
    EXPECT_EQ(s.dialogs.messages, QStringList{Consts::MsgUpgradeFailed});
}

TEST(StartUp, UpToDateDatabaseOpensTheViews) {
    TestHome home(TestHome::Db::Upgraded);
    Started s(home);
    EXPECT_TRUE(s.ok);
    EXPECT_TRUE(s.viewsMade);
    EXPECT_TRUE(s.dialogs.messages.isEmpty());
}
} // namespace
