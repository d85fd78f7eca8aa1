/*
 * Runs the program's start sequence on test homes whose database is missing, fails its upgrade or
 * is up to date, and checks the outcome, the main window's view and the messages shown. These
 * tests each build a Started, whose constructor runs the sequence with scripted dialogs in place
 * and keeps the results for the checks. The last test needs no home: it installs the Polish
 * translations, compares Qt's wording and the program's own, then puts the earlier locale back.
 */
#include "app/StartUp.h"
#include "app/frmMain.h"
#include "shell/Consts.h"
#include "shell/PathInit.h"
#include "shell/PolishPlural.h"
#include "store/dmJPK.h"
#include "uikit/ScriptedDialogs.h"

#include "common/TestHome.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QLocale>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

// The program's start sequence against a real data module.
struct Started {
    TScriptedDialogs dialogs;
    // Declared after dialogs, so it is destroyed first and does not outlive the object it points
    // to.
    TDialogsScope scope{&dialogs};
    bool ok = false;
    bool viewsMade = false;

    explicit Started(const TestHome &home) {
        // Local to the constructor: the start-up object and its window are gone on return, so the
        // outcome is copied into the fields.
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

// Qt's own windows and sizes speak Polish once the program has started.
TEST(StartUp, QtTextsAndSizesInPolish) {
    const QLocale before;
    QTranslator *qt = InstallPolishTranslations();
    ASSERT_NE(qt, nullptr) << "Qt's Polish translations (qt6-translations-l10n) are missing";
    EXPECT_EQ(QCoreApplication::translate("QPrintPreviewDialog", "Print Preview"), "Podgląd wydruku");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Anuluj");
    EXPECT_EQ(QLocale().formattedDataSize(693, 2, QLocale::DataSizeTraditionalFormat), "693 bajty");
    EXPECT_EQ(QLocale().toString(QDate(2026, 12, 14), QStringLiteral("d MMM yyyy")), "14 gru 2026");
    EXPECT_EQ(QLocale().toString(1234567), "1234567"); // keys read as stored
    // Qt's catalogue has one form for bytes, "bajty": the program words
    // counts of its own in the Polish forms.
    const QList<QPair<qint64, QString>> sizes{
        {1, "1 bajt"},      {2, "2 bajty"},        {4, "4 bajty"},       {5, "5 bajtów"},
        {12, "12 bajtów"},  {14, "14 bajtów"},     {22, "22 bajty"},     {112, "112 bajtów"},
        {693, "693 bajty"}, {1017, "1017 bajtów"}, {1023, "1023 bajty"}, {0, "0 bajtów"},
        {1536, "1,5 kB"},   {1500000, "1,4 MB"},
    };
    // The last digit alone does not decide: 22 takes "bajty", but 12 and 112 take "bajtów". 1023
    // is still counted in bytes, while 1536 / 1024 gives 1,5 kB.
    for (const auto &[bytes, text] : sizes)
        EXPECT_EQ(TPolishPlural::size(bytes), text) << bytes;
    EXPECT_EQ(TPolishPlural::count(21, "plik", "pliki", "plików"), "21 plików");
    EXPECT_EQ(TPolishPlural::count(1, "grupa", "grupy", "grup"), "1 grupa");
    // Destroying a QTranslator also removes it from the application, so later tests do not see its
    // texts.
    delete qt;
    QLocale::setDefault(before);
}
} // namespace
