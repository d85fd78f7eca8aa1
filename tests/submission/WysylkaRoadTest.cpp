// The program's whole road in its windows: two files merged in the merge
// view, the hand-over to the send view, the document marked and sent to the
// local test gateway over HTTPS, its UPO checked until it is there, the
// receipt window read and printed through the print options; then the
// receipt again from the kept copy with the gateway gone.
#include "WysylkaTestSupport.h"
#include "submission/SendJournal.h"

#include "app/frmMain.h"
#include "merge_ui/JoinJPK.h"
#include "merge_ui/NameCityParam.h"
#include "merge_ui/StringGrid.h"
#include "printing_ui/frmDeklaracjaNowaDruk.h"
#include "submission/CodeAndSendDoc.h"
#include "submission_ui/frmShowUPO.h"
#include "widgets/VantelButton.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFont>
#include <QLabel>
#include <QTest>
#include <QThread>

#include <optional>

using namespace subtest;
using namespace wystest;

TEST(WysylkaRoad, MergeSendReceiptAndPrint) {
    std::optional<SimGateway> sim(std::in_place);
    ASSERT_FALSE(sim->url().isEmpty()) << "the local gateway did not start";
    RealHome real(sim->url());
    QTemporaryDir dir;
    QStringList files;
    for (const char *name : {"v3-a.xml", "v3-b.xml"}) {
        files << dir.filePath(name);
        ASSERT_TRUE(QFile::copy(TestHome::fixturesDir() + "documents/" + name, files.last()));
        QFile::setPermissions(files.last(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    TPathInit paths(real.home.path());
    TdmJPK dm;
    ASSERT_TRUE(dm.isDBOK());
    TScriptedDialogs dialogs;
    TDialogsScope scope(&dialogs);
    QStringList executed;
    QMap<QString, QString> receipt;
    dialogs.onExec = [&](QDialog *d) {
        executed << QString::fromLatin1(d->metaObject()->className());
        if (auto *choice = qobject_cast<TNameCityParam *>(d)) {
            choice->StringGrid1()->setCurrentCell(1, 0);
            choice->ok()->Click();
            return choice->result();
        }
        if (auto *upo = qobject_cast<TfrmShowUPO *>(d)) {
            for (const char *name : {"lblIdentzfikator", "lblNIP1", "lblNazwaPodmiotu", "lblPodatnik",
                                     "lblOpisDeklaracji", "lblSkrot1", "lblStempel"})
                receipt.insert(name, upo->label(name)->text());
            receipt.insert("test", upo->isTest() ? "1" : "0");
            upo->show();
            upo->ButtonPrint()->Click(); // the print options window, answered below
            upo->ButtonClose()->Click();
            return upo->result();
        }
        if (auto *druk = qobject_cast<TfrmDeklaracjaNowaDruk *>(d)) {
            druk->PrzygotujRaport();
            receipt.insert("pages", QString::number(druk->PrepRaport().pages.size()));
        }
        return int(QDialog::Rejected);
    };

    TViewFactory views;
    views.JoinJPK = [&](QWidget *p) { return new TJoinJPK(paths, dm, p); };
    views.Wysylka = [&](QWidget *p) { return new TfrmWysylka(paths, dm, p); };
    views.FirmyBrow = [](QWidget *p) { return new QWidget(p); };
    views.selectLastDocument = [](QWidget *v) { qobject_cast<TfrmWysylka *>(v)->selectLastDocument(); };
    TfrmMain main(views);
    ASSERT_TRUE(main.FormCreate(true, true));
    main.resize(1024, 700);
    main.show();

    // The merge view: two files, "Scal", "Tak" to going on to sending.
    auto *join = qobject_cast<TJoinJPK *>(main.JoinJpk());
    ASSERT_NE(join, nullptr);
    join->setRemovalPause(0);
    join->AddFiles(files);
    QTRY_VERIFY_WITH_TIMEOUT(!join->isBusy(), 15000); // the group's check
    dialogs.answers = {true};
    join->findChild<TVantelButton *>("VantelButton7")->Click();
    QTRY_VERIFY_WITH_TIMEOUT(!join->isBusy(), 30000); // the merge and the store run off the GUI thread
    const int id = join->lastDocumentId();
    ASSERT_GT(id, 0) << join->messageBox()->lines().join('\n').toStdString();
    EXPECT_EQ(dialogs.questions.last(), "Scalenie wykonano pomyślnie.\r\nCzy chcesz przejść do Wysyłki?");

    // The hand-over is queued: the send tab comes up with the new document.
    QTRY_COMPARE(main.FActiveButtonViewType(), int(bvtWysylka));
    auto *view = qobject_cast<TfrmWysylka *>(main.frmWysylka());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isVisible());
    EXPECT_EQ(view->currentDocument(), id);

    // Mark it with a click in the mark column.
    TVantelDBGrid *grid = view->dbgDokumenty();
    const QModelIndex mark =
        grid->model()->index(grid->currentIndex().row(), grid->IndexOfColumn("D_CZY_ZAZNACZONO"));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(mark).center());
    EXPECT_EQ(docState(dm.Connection(), id).marked, 1);
    EXPECT_EQ(
        grid->model()->index(grid->currentIndex().row(), mark.column()).data(Qt::CheckStateRole).toInt(),
        int(Qt::Checked));

    // Send to the test gateway.
    view->checkWysylkaTestowa()->setChecked(true);
    dialogs.answers = {true};
    view->button("btnWyslij")->Click();
    ASSERT_TRUE(waitForJob(*view));
    EXPECT_EQ(dialogs.questions.last(), TCodeAndSendDoc::ConfirmTestText());
    // A test filing is the journal's: the document's own columns tell of
    // production alone.
    const TSendJournal::TAttempt sent = TSendJournal(dm.Connection()).latestWithReference(id, true);
    ASSERT_FALSE(sent.reference.isEmpty()) << logText(*view).toStdString();
    EXPECT_FALSE(docState(dm.Connection(), id).sent);
    EXPECT_EQ(docState(dm.Connection(), id).marked, 0);
    EXPECT_TRUE(logText(*view).contains(QString("√ Wysłano  - Dokument: %1 (").arg(id)));
    EXPECT_TRUE(logText(*view).contains(QString(" - Numer Referencyjny: [%1]").arg(sent.reference)));
    EXPECT_EQ(view->currentDocument(), id);

    // "Pobierz UPO wybranego dokumentu" until the receipt is there.
    QElapsedTimer clock;
    clock.start();
    while (!executed.contains("TfrmShowUPO") && clock.elapsed() < 60000) {
        view->menuItem("PobierzUPO1")->trigger();
        ASSERT_TRUE(waitForJob(*view));
        if (!executed.contains("TfrmShowUPO"))
            QTest::qWait(250);
    }
    ASSERT_TRUE(executed.contains("TfrmShowUPO")) << logText(*view).toStdString();
    EXPECT_TRUE(logText(*view).contains(QString("√ UPO dostępne  - Dokument: %1 (").arg(id)));
    EXPECT_EQ(receipt.value("test"), "1"); // marked as the test gateway's
    EXPECT_EQ(receipt.value("lblIdentzfikator"), sent.reference);
    EXPECT_EQ(receipt.value("lblNIP1"), "5261040828");
    EXPECT_EQ(receipt.value("lblNazwaPodmiotu"), "Ministerstwo Finansów");
    EXPECT_EQ(receipt.value("lblOpisDeklaracji"), "JPK_VAT");
    const QString firm = scalar(dm.Connection(),
                                "SELECT F.NAZWA_SKR FROM JPKFIRMY F JOIN JPKDOKUMENTY D ON D.ID_FIRMA = F.ID "
                                "WHERE D.ID = ?",
                                {id})
                             .toString()
                             .trimmed();
    EXPECT_EQ(receipt.value("lblPodatnik"), "Nazwa firmy: " + firm);
    EXPECT_FALSE(receipt.value("lblSkrot1").isEmpty());
    EXPECT_FALSE(receipt.value("lblStempel").isEmpty());
    EXPECT_EQ(executed.mid(executed.indexOf("TfrmShowUPO"), 2),
              (QStringList{"TfrmShowUPO", "TfrmDeklaracjaNowaDruk"}));
    EXPECT_EQ(receipt.value("pages"), "1");

    // The row shows, apart from production, that the test send passed.
    EXPECT_TRUE(scalar(dm.Connection(), "SELECT STATUS_UPO FROM JPKDOKUMENTY WHERE ID = ?", {id}).isNull());
    const int row = grid->currentIndex().row();
    EXPECT_EQ(grid->model()->index(row, grid->IndexOfColumn("D_STATUS_STR")).data().toString(), "NIE");
    EXPECT_EQ(grid->model()->index(row, grid->IndexOfColumn("D_TEST_STR")).data().toString(), "TAK");

    // With the gateway gone, the kept receipt still opens.
    sim.reset();
    executed.clear();
    view->menuItem("PobierzUPO2")->trigger();
    ASSERT_TRUE(waitForJob(*view));
    EXPECT_TRUE(executed.contains("TfrmShowUPO"));
    EXPECT_EQ(receipt.value("lblIdentzfikator"), sent.reference);
}
