// The whole road of a merge on two real JPK_VAT(3) files, with the real
// database: add, check, merge with the full name chosen, store, the group
// removed after the pause, and the hand-over to the send tab queued.

#include "MergeTestSupport.h"
#include "common/DbHelpers.h"

#include "app/frmMain.h"
#include "common/TestHome.h"
#include "merge/GroupTreeModel.h"
#include "merge_ui/GroupTreeView.h"
#include "merge_ui/JoinJPK.h"
#include "merge_ui/NameCityParam.h"
#include "merge_ui/StringGrid.h"
#include "shell/PathInit.h"
#include "store/dmJPK.h"
#include "uikit/RitchEditMessages.h"
#include "uikit/ScriptedDialogs.h"
#include "uikit/WorkProgress.h"
#include "widgets/VantelButton.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace mergetest;

namespace {
bool logHas(const TJoinJPK &v, const QString &text) {
    for (const QString &l : v.messageBox()->lines())
        if (l.contains(text))
            return true;
    return false;
}

QVariant scalar(const QString &sql, int id) {
    return testdb::scalar(dmJPK()->Connection(), sql, {id});
}
} // namespace

TEST(MergeRoad, TwoRealFilesFromAddingToTheSendTab) {
    TestHome home(TestHome::Db::Upgraded);
    TPathInit paths(home.path());
    TdmJPK dm;
    ASSERT_TRUE(dm.isConnect() && dm.isDBOK());
    TScriptedDialogs dialogs;
    TDialogsScope scope(&dialogs);
    QTemporaryDir dir;
    const QString a =
        copyFixture(dir, QStringLiteral("merge/zero-pairs-v3/in-1.xml"), QStringLiteral("styczen-a.xml"));
    const QString chosenName = QStringLiteral("Firma Testowa Spółka z o.o.");
    const QString b =
        copyFixture(dir, QStringLiteral("merge/zero-pairs-v3/in-2.xml"), QStringLiteral("styczen-b.xml"),
                    {{QStringLiteral("Firma Testowa Sp. z o.o."), chosenName}});
    const QByteArray beforeA = readBytes(a), beforeB = readBytes(b);

    int selects = 0;
    TViewFactory views;
    views.JoinJPK = [&](QWidget *p) { return new TJoinJPK(paths, dm, p); };
    views.Wysylka = [](QWidget *p) { return new QWidget(p); };
    views.FirmyBrow = [](QWidget *p) { return new QWidget(p); };
    views.selectLastDocument = [&](QWidget *) { ++selects; };
    TfrmMain main(views);
    ASSERT_TRUE(main.FormCreate(true, true));
    main.show();
    auto *view = qobject_cast<TJoinJPK *>(main.JoinJpk());
    ASSERT_NE(view, nullptr);
    view->setRemovalPause(400);
    TGroupTreeModel *model = child<TGroupTreeView>(view, QStringLiteral("TreeView1"))->groupModel();
    auto *progress = child<TWorkProgress>(view, QStringLiteral("WorkProgress"));

    // Add (as the file browser's "Wybierz" does): the group is checked.
    view->AddFiles({a, b});
    ASSERT_TRUE(waitIdle(*view));
    ASSERT_EQ(model->rowCount(), 1);
    QStandardItem *group = model->item(0);
    EXPECT_EQ(TGroupTreeModel::filesOf(group), (QStringList{a, b}));
    EXPECT_EQ(TGroupTreeModel::state(group), TGroupTreeModel::nsCorrect);
    EXPECT_TRUE(logHas(*view, QStringLiteral("√ Grupa poprawna")));
    EXPECT_TRUE(logHas(*view, QStringLiteral("1. Uwaga !"))); // the full name is to be settled

    // "Sprawdź" on the group.
    view->sprawdzClick();
    ASSERT_TRUE(waitIdle(*view));
    EXPECT_TRUE(logHas(*view, QStringLiteral("1. √ Poprawny JPK")));
    EXPECT_TRUE(logHas(*view, QStringLiteral("2. √ Poprawny JPK")));

    // "Scal": the name is chosen, the document stored; during the pause the
    // success lines stand and the group is still there.
    QStringList titles;
    dialogs.onExec = [&](QDialog *d) {
        auto *p = qobject_cast<TNameCityParam *>(d);
        if (!p)
            return int(QDialog::Rejected);
        titles << p->Title();
        p->StringGrid1()->setCurrentCell(1, 0);
        p->ok()->Click();
        return p->result();
    };
    bool inPause = false, groupDuringPause = false, lineDuringPause = false;
    QString pauseText;
    QStringList pauseLog;
    QTimer probe;
    probe.setInterval(50);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (inPause || !progress->text().startsWith(QStringLiteral("Grupa zostanie usunięta za")))
            return;
        inPause = true;
        pauseText = progress->text();
        groupDuringPause = model->rowCount() == 1;
        lineDuringPause = logHas(*view, QStringLiteral("√ Plik został przekazany do wysłania"));
        pauseLog = view->messageBox()->lines();
    });
    probe.start();
    dialogs.answers = {true};
    child<TVantelButton>(view, QStringLiteral("VantelButton7"))->Click();
    ASSERT_TRUE(waitIdle(*view));
    probe.stop();

    EXPECT_EQ(titles, QStringList{"Taliron : Wybierz pełną nazwę podmiotu"});
    EXPECT_TRUE(inPause);
    EXPECT_TRUE(groupDuringPause);
    EXPECT_TRUE(lineDuringPause);
    EXPECT_EQ(pauseText, QStringLiteral("Grupa zostanie usunięta za 1 s (Enter lub Esc: od razu)"));
    // The end of the log names the stored document; the work line is gone.
    const QString log = pauseLog.join(QLatin1Char('\n'));
    EXPECT_FALSE(log.contains(QStringLiteral("Operacja w toku"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Zapisano dokument nr %1:").arg(view->lastDocumentId())))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Wiersze sprzedaży: 5, zakupu: 2"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(", okres 20"))) << log.toStdString();
    EXPECT_EQ(dialogs.questions,
              QStringList{QStringLiteral("Scalenie wykonano pomyślnie.\r\nCzy chcesz przejść do Wysyłki?")});
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(model->rowCount(), 0);

    // Stored with every row; the work file gone, the sources as they were.
    const int id = view->lastDocumentId();
    ASSERT_GT(id, 0);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM JPK_SPRZEDAZWIERSZE WHERE ID_DOKUMENTU = ?"), id).toInt(),
        5);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM JPK_ZAKUPWIERSZE WHERE ID_DOKUMENTU = ?"), id).toInt(),
        2);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT MAX(LPSPRZEDAZY) FROM JPK_SPRZEDAZWIERSZE WHERE ID_DOKUMENTU = ?"), id)
            .toInt(),
        5);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT f.NAZWA_PEL FROM JPKFIRMY f JOIN JPKDOKUMENTY d ON d.ID_FIRMA = f.ID "
                              "WHERE d.ID = ?"),
               id)
            .toString()
            .trimmed(),
        chosenName);
    EXPECT_FALSE(view->joinFile().isEmpty());
    EXPECT_FALSE(QFile::exists(view->joinFile()));
    EXPECT_EQ(readBytes(a), beforeA);
    EXPECT_EQ(readBytes(b), beforeB);

    // The view's request reaches the main window: the send tab, whose view
    // selects the document just stored.
    EXPECT_TRUE(QTest::qWaitFor([&] { return main.FActiveButtonViewType() == bvtWysylka; }));
    EXPECT_EQ(selects, 1);

    // The same files merged again (as after a crash between the store and
    // the removal of the group): the user is asked before a second copy, and
    // "Nie" stores nothing and keeps the group.
    view->AddFiles({a, b});
    ASSERT_TRUE(waitIdle(*view));
    dialogs.questions.clear();
    dialogs.answers = {false};
    child<TVantelButton>(view, QStringLiteral("VantelButton7"))->Click();
    ASSERT_TRUE(waitIdle(*view));
    EXPECT_EQ(dialogs.questions,
              QStringList{QStringLiteral("Dokument o tej samej treści jest już zapisany w "
                                         "bazie danych (nr %1).\r\nCzy zapisać go ponownie?")
                              .arg(id)});
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM JPKDOKUMENTY WHERE ID >= ?"), id).toInt(), 1);
    // The user's answer, not a failure: no red line, no message, no name
    // of the program's work file.
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(logHas(*view, QStringLiteral("Dokumentu nie zapisano ponownie")))
        << view->messageBox()->lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(logHas(*view, QStringLiteral("nie powiodło się")));
    EXPECT_FALSE(logHas(*view, QFileInfo(view->joinFile()).fileName()));
    for (int line = 0; line < view->messageBox()->lines().size(); ++line)
        EXPECT_FALSE(view->messageBox()->lineBold(line) &&
                     view->messageBox()->lines()[line].contains(QStringLiteral("ponownie")));
}
