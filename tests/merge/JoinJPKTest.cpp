// The merge view driven offscreen, its dialogs answered by the test. The
// store is replaced here (the whole road with the real database is in
// MergeRoadTest.cpp).

#include "MergeTestSupport.h"

#include "common/TestHome.h"
#include "jpkxml/XmlFinder.h"
#include "merge/GroupTreeModel.h"
#include "merge_ui/DropArea.h"
#include "merge_ui/FileBrowser.h"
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

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>

using namespace mergetest;

namespace {
const QString QuestionOneFile =
    QStringLiteral("„Scalasz” pojedynczy plik JPK.\r\nCzy chcesz go przekazać do Wysyłki?");
// Comes after the store has returned. A group of two files gets this question alone, while a group
// of one file gets it second, so its answer is then the second entry in dialogs.answers.
const QString QuestionDone = QStringLiteral("Scalenie wykonano pomyślnie.\r\nCzy chcesz przejść do Wysyłki?");

// Finds the log by its object name anywhere below the view. findChild gives null when nothing has
// that name, and the callers use the result without a check.
TRitchEditMessages *messages(const TJoinJPK &v) {
    return v.findChild<TRitchEditMessages *>(QStringLiteral("RM"));
}

// The text must lie within a single log line; a phrase split over two lines is not found. The
// whole current log is searched, so a line left from an earlier step counts as well.
bool logHas(const TJoinJPK &v, const QString &text) {
    for (const QString &l : messages(v)->lines())
        if (l.contains(text))
            return true;
    return false;
}

// Plays a file drop from outside: the enter event goes first, then the drop, both at the same
// point. sendEvent delivers at once, so the mime data on the stack outlives its use. pos is in the
// target's own coordinates, which is why drops on the tree go to its viewport.
void drop(QWidget *target, const QStringList &paths, const QPoint &pos) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    QDragEnterEvent enter(pos, Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent ev(pos, Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &ev);
}
} // namespace

class JoinView : public ::testing::Test {
protected:
    TestHome home;
    TPathInit paths{home.path()};
    TdmJPK dm; // no database here: the stores are the tests' own
    TScriptedDialogs dialogs;
    TDialogsScope scope{&dialogs};
    QTemporaryDir dir;
    std::unique_ptr<TJoinJPK> view;
    QStringList stored;       // files handed to the store
    QByteArray storedContent; // the merged file as the store saw it

    void SetUp() override {
        view = std::make_unique<TJoinJPK>(paths, dm);
        view->resize(1000, 640);
        view->show();
        view->setRemovalPause(0);
        view->setStoreDoc([this](const QString &file, std::function<void(qint64, qint64)> progress) {
            stored << file;
            storedContent = readBytes(file);
            if (progress)
                progress(1, 2);
            QFile::remove(file);
            return 7;
        });
    }
    QString v3(const QString &name, const QList<QPair<QString, QString>> &repl = {}) {
        return copyFixture(dir, QStringLiteral("merge/zero-pairs-v3/in-1.xml"), name, repl);
    }
    TGroupTreeView *tree() const { return child<TGroupTreeView>(view.get(), QStringLiteral("TreeView1")); }
    TGroupTreeModel *model() const { return tree()->groupModel(); }
    QStandardItem *group(int i) const { return model()->item(i); }
    QWidget *widget(const char *name) const { return child<QWidget>(view.get(), QString::fromLatin1(name)); }
    TVantelButton *button(const char *name) const {
        return child<TVantelButton>(view.get(), QString::fromLatin1(name));
    }
    void select(QStandardItem *item) {
        tree()->selectionModel()->setCurrentIndex(item->index(), QItemSelectionModel::ClearAndSelect);
    }
    // Adds the files and waits for their check.
    void add(const QStringList &files) {
        view->AddFiles(files);
        ASSERT_TRUE(waitIdle(*view));
    }
    // Selects as a click does and waits for the check the selection starts.
    void pick(QStandardItem *item) {
        select(item);
        QTest::qWait(30);
        ASSERT_TRUE(waitIdle(*view));
    }
    void join() {
        view->JoinXML();
        ASSERT_TRUE(waitIdle(*view));
    }
};

TEST_F(JoinView, OneFileGroupAsksFirstAndNoLeavesEverything) {
    const QString a = v3(QStringLiteral("a.xml"));
    const QByteArray before = readBytes(a);
    add({a});
    ASSERT_EQ(model()->rowCount(), 1);
    EXPECT_EQ(TGroupTreeModel::state(group(0)), TGroupTreeModel::nsCorrect);
    EXPECT_TRUE(logHas(*view, QStringLiteral("√ Grupa poprawna")));

    // Answers are used up one for each question, in order; this single one refuses the merge of
    // the one-file group.
    dialogs.answers = {false};
    join();
    EXPECT_EQ(dialogs.questions, QStringList{QuestionOneFile});
    EXPECT_TRUE(stored.isEmpty());
    EXPECT_EQ(model()->rowCount(), 1);
    EXPECT_EQ(TGroupTreeModel::filesOf(group(0)), QStringList{a});
    EXPECT_EQ(readBytes(a), before);

    // "Tak": joined without a city or name choice, stored, the group gone.
    dialogs.questions.clear();
    dialogs.answers = {true, false};
    join();
    EXPECT_EQ(dialogs.questions, (QStringList{QuestionOneFile, QuestionDone}));
    EXPECT_TRUE(dialogs.executed.isEmpty());
    ASSERT_EQ(stored.size(), 1);
    // The store has already removed the file, so nothing but its name can be checked here.
    EXPECT_TRUE(QFileInfo(stored.first()).fileName().startsWith(QStringLiteral("temp")));
    EXPECT_TRUE(stored.first().endsWith(QStringLiteral(".xml")));
    EXPECT_EQ(model()->rowCount(), 0);
    EXPECT_EQ(view->lastDocumentId(), 7);
    EXPECT_TRUE(logHas(*view, QStringLiteral("√ Plik został przekazany do wysłania")));
    EXPECT_TRUE(logHas(*view, QStringLiteral(" Grupa zostanie usunięta z listy.")));
    EXPECT_EQ(readBytes(a), before);
}

TEST_F(JoinView, DropRules) {
    QDir d(dir.path());
    d.mkpath(QStringLiteral("folder/sub"));
    const QString a = v3(QStringLiteral("folder/a.xml"));
    const QString b = v3(QStringLiteral("folder/b.Xml"));
    v3(QStringLiteral("folder/sub/deep.xml"));
    writeBytes(d.filePath(QStringLiteral("folder/notes.txt")), "x");
    const QString c = v3(QStringLiteral("c.xml"));

    // A folder and one of its files dropped on the empty group panel: one
    // new group, the folder's own JPK files, each once.
    drop(widget("Grupy"), {d.filePath(QStringLiteral("folder")), a}, QPoint(10, 10));
    ASSERT_TRUE(waitIdle(*view));
    ASSERT_EQ(model()->rowCount(), 1);
    EXPECT_EQ(TGroupTreeModel::filesOf(group(0)), (QStringList{a, b}));
    EXPECT_TRUE(tree()->isExpanded(group(0)->index()));

    // Onto the group (or one of its files): the same file again is not added.
    TGroupTreeView *tree = this->tree();
    drop(tree->viewport(), {a, c}, tree->visualRect(group(0)->child(0)->index()).center());
    ASSERT_TRUE(waitIdle(*view));
    EXPECT_EQ(TGroupTreeModel::filesOf(group(0)), (QStringList{a, b, c}));
    // Below the nodes: the file of the same taxpayer and period goes to its
    // group, another taxpayer's to a new group.
    const QString n =
        v3(QStringLiteral("n.xml"), {{QStringLiteral("5261040828"), QStringLiteral("7010002137")}});
    drop(tree->viewport(), {a, n}, QPoint(5, tree->viewport()->height() - 3));
    ASSERT_TRUE(waitIdle(*view));
    ASSERT_EQ(model()->rowCount(), 2);
    EXPECT_EQ(TGroupTreeModel::filesOf(group(0)), (QStringList{a, b, c}));
    EXPECT_EQ(TGroupTreeModel::filesOf(group(1)), QStringList{n});

    // A node dragged within the tree moves to the group under the pointer,
    // as the user puts it; where the group has it already, it stays where
    // it was.
    auto nodeDrop = [&](QStandardItem *node, QStandardItem *target) {
        std::unique_ptr<QMimeData> mime(model()->mimeData({node->index()}));
        tree->onDrop(TGroupDrop{mime.get(), tree, target});
        EXPECT_TRUE(waitIdle(*view));
    };
    nodeDrop(group(0)->child(2), group(1)); // c moves
    EXPECT_EQ(TGroupTreeModel::filesOf(group(0)), (QStringList{a, b}));
    EXPECT_EQ(TGroupTreeModel::filesOf(group(1)), (QStringList{n, c}));
    nodeDrop(group(1)->child(1), group(1)->child(0)); // c is there already
    EXPECT_EQ(TGroupTreeModel::filesOf(group(1)), (QStringList{n, c}));

    // A node dropped on the bin goes without a question.
    std::unique_ptr<QMimeData> mime(model()->mimeData({group(1)->index()}));
    child<TDropArea>(view.get(), QStringLiteral("PanelKosz"))->onDrop(TGroupDrop{mime.get(), tree, nullptr});
    EXPECT_EQ(model()->rowCount(), 1);
    EXPECT_TRUE(dialogs.questions.isEmpty());
}

TEST_F(JoinView, GroupsSurviveClosingAndMissingFilesShowGreyAndIncorrect) {
    const QString a = v3(QStringLiteral("a.xml"));
    const QString gone = v3(QStringLiteral("gone.xml"));
    add({a, gone});
    ASSERT_EQ(model()->rowCount(), 1);
    // A file gone from the disk since it was added.
    ASSERT_TRUE(QFile::remove(gone));
    pick(group(0));
    view->sprawdzClick();
    ASSERT_TRUE(waitIdle(*view));
    QStandardItem *missing = group(0)->child(1);
    EXPECT_EQ(TGroupTreeModel::state(missing), TGroupTreeModel::nsMissing);
    EXPECT_TRUE(model()->data(missing->index(), Qt::FontRole).value<QFont>().italic());
    EXPECT_EQ(TGroupTreeModel::state(group(0)), TGroupTreeModel::nsIncorrect);
    EXPECT_EQ(group(0)->data(TGroupTreeModel::ImageIndexRole).toInt(), 2);
    EXPECT_TRUE(logHas(*view, QStringLiteral("Nie istnieje w podanym katalogu !")));
    EXPECT_TRUE(logHas(*view, QStringLiteral("╳ Grupa niepoprawna")));

    view->close();
    const QByteArray saved = readBytes(home.file(QStringLiteral("ini/grupy.xml")));
    EXPECT_TRUE(
        saved.startsWith("<TreeView>\r\n<Group Value=\"Grupa JPK\"/>\r\n<Group Value=\"Firma Testowa Sp. z "
                         "o.o. — 2018-02, JPK_VAT\">\r\n\t<Item"))
        << saved.toStdString();
    view.reset();

    TJoinJPK again(paths, dm);
    auto *againTree = child<TGroupTreeView>(&again, QStringLiteral("TreeView1"));
    TGroupTreeModel *loaded = againTree->groupModel();
    // The group and nothing else: no empty "Grupa JPK" in front of it.
    ASSERT_EQ(loaded->rowCount(), 1);
    EXPECT_EQ(TGroupTreeModel::filesOf(loaded->item(0)), (QStringList{a, gone}));
    EXPECT_TRUE(againTree->isExpanded(loaded->item(0)->index()));
    EXPECT_FALSE(again.isBusy()); // loading checks nothing

    // A file that is not well-formed is not loaded (and is replaced on closing).
    again.close();
    writeBytes(home.file(QStringLiteral("ini/grupy.xml")), "<TreeView><Group");
    TJoinJPK broken(paths, dm);
    EXPECT_EQ(child<TGroupTreeView>(&broken, QStringLiteral("TreeView1"))->groupModel()->rowCount(), 0);
}

TEST_F(JoinView, FileBrowserKeepsTheLogPanelTall) {
    view->dodajPlikiClick();
    auto *browser = view->findChild<TFileBrowser *>();
    ASSERT_NE(browser, nullptr);
    EXPECT_FALSE(browser->isHidden());
    QWidget *komunikaty = widget("Komunikaty"), *panelPrawy = widget("PanelPrawy");
    EXPECT_GE(komunikaty->height(), 350);
    EXPECT_LE(panelPrawy->width(), 250);
    for (const QSize size : {QSize(1400, 1000), QSize(1100, 700), QSize(1600, 1100)}) {
        view->resize(size);
        QCoreApplication::processEvents();
        EXPECT_GE(komunikaty->height(), 350) << size.width() << "x" << size.height();
        EXPECT_LE(panelPrawy->width(), 250);
    }
    // "Zamknij": the sizes from before come back.
    browser->cancel()->Click();
    EXPECT_TRUE(browser->isHidden());
    EXPECT_EQ(komunikaty->height(), view->Splitter1Pos());
    EXPECT_EQ(panelPrawy->width(), view->Splitter2Pos());
}

TEST_F(JoinView, CityChoiceTakesTheEditedValue) {
    const QString w = copyFixture(dir, QStringLiteral("jpkxml/v2.xml"), QStringLiteral("w.xml"));
    const QString k = copyFixture(dir, QStringLiteral("jpkxml/v2-krakow.xml"), QStringLiteral("k.xml"));
    add({w, k});
    QStringList titles, rows;
    // Takes the place of the modal loop: it fills in the dialog and returns its result. A dialog
    // of another type is rejected, so an unexpected one cannot pass as a choice.
    dialogs.onExec = [&](QDialog *d) {
        auto *p = qobject_cast<TNameCityParam *>(d);
        if (!p)
            return int(QDialog::Rejected);
        titles << p->Title();
        for (int i = 0; i < p->StringGrid1()->rowCount(); ++i)
            rows << p->StringGrid1()->item(i, 0)->text();
        // The current row decides which value is taken, so it is set before OK. The new text
        // matches neither input file, so finding it in the merged file proves that it came from
        // the edited cell.
        p->StringGrid1()->setCurrentCell(1, 0);
        p->StringGrid1()->item(1, 0)->setText(QStringLiteral("Kraków-Nowa Huta"));
        p->ok()->Click();
        return p->result();
    };
    // With two files in the group the one-file question is not asked, so this answer goes to the
    // question about moving on to sending.
    dialogs.answers = {false};
    join();
    EXPECT_EQ(titles, QStringList{"Taliron : Wybierz nazwę miejscowości"});
    EXPECT_EQ(rows, (QStringList{"Warszawa", "Kraków"}));
    ASSERT_EQ(stored.size(), 1);
    TXmlDocument merged;
    // Parsed from the bytes kept by the store, as the file itself no longer exists.
    ASSERT_TRUE(merged.loadXML(storedContent));
    EXPECT_EQ(TXmlFinder().GetNodeValue(&merged, QStringLiteral("Miejscowosc")),
              QStringLiteral("Kraków-Nowa Huta"));

    // Cancelling the choice stops the merge; the group stays.
    add({w, k});
    dialogs.onExec = [](QDialog *) { return int(QDialog::Rejected); };
    join();
    // Still the one file from the first merge: after the cancelled choice the store was not called
    // again.
    EXPECT_EQ(stored.size(), 1);
    EXPECT_EQ(model()->rowCount(), 1);
}

TEST_F(JoinView, RefusalsAndFailuresLeaveTheGroupAndTheFiles) {
    // Nothing selected.
    view->sprawdzClick();
    EXPECT_TRUE(logHas(*view, QStringLiteral("╳ Wybierz plik JPK lub grupę do weryfikacji")));
    join();
    EXPECT_TRUE(logHas(*view, QStringLiteral("╳  Wybierz grupę z plikami JPK do scalenia")));

    // Different taxpayers put in one group by hand: the header check's
    // lines, nothing asked or stored.
    const QString a = v3(QStringLiteral("a.xml"));
    const QString n =
        v3(QStringLiteral("n.xml"), {{QStringLiteral("5261040828"), QStringLiteral("7010002137")}});
    add({a, n});
    ASSERT_EQ(model()->rowCount(), 2);
    {
        std::unique_ptr<QMimeData> mime(model()->mimeData({group(1)->child(0)->index()}));
        tree()->onDrop(TGroupDrop{mime.get(), tree(), group(0)});
    }
    ASSERT_EQ(TGroupTreeModel::filesOf(group(0)), (QStringList{a, n}));
    pick(group(0));
    join();
    EXPECT_TRUE(logHas(*view, QStringLiteral("Niezgodne podstawowe atrybuty w nagłówkach plików JPK")));
    EXPECT_TRUE(stored.isEmpty());
    EXPECT_TRUE(dialogs.questions.isEmpty());

    // A file that is no JPK: the schema report.
    model()->removeRows(0, model()->rowCount());
    const QString bad = dir.filePath(QStringLiteral("bad.xml"));
    writeBytes(bad, "not xml at all");
    add({bad});
    ASSERT_EQ(model()->rowCount(), 1);
    join();
    EXPECT_TRUE(logHas(*view, QStringLiteral("Scalenie nie może być wykonane")));
    EXPECT_TRUE(logHas(*view, QStringLiteral("Wybrana grupa zawiera błędne pliki JPK")));
    EXPECT_TRUE(logHas(*view, QStringLiteral("Błędna struktura XML")));

    // The store fails: its message, the group stays, the work file goes.
    model()->removeRows(0, model()->rowCount());
    const QString b =
        v3(QStringLiteral("b.xml"), {{QStringLiteral("Firma Testowa"), QStringLiteral("Firma Nowa")}});
    add({a, b});
    ASSERT_EQ(TGroupTreeModel::filesOf(group(0)), (QStringList{a, b}));
    const QByteArray beforeA = readBytes(a), beforeB = readBytes(b);
    QString workFile;
    view->setStoreDoc([&](const QString &file, std::function<void(qint64, qint64)>) -> int {
        workFile = file;
        throw std::runtime_error("Nie można zapisać wiersza 2 pliku: pole K_10");
    });
    dialogs.onExec = [](QDialog *d) {
        auto *p = qobject_cast<TNameCityParam *>(d);
        p->ok()->Click();
        return p->result();
    };
    join();
    EXPECT_EQ(dialogs.executed, QStringList{"TNameCityParam"});
    EXPECT_EQ(dialogs.messages, QStringList{"Nie można zapisać wiersza 2 pliku: pole K_10"});
    EXPECT_TRUE(logHas(*view, QStringLiteral("Zapisanie dokumentu w bazie danych nie powiodło się")));
    EXPECT_FALSE(workFile.isEmpty());
    EXPECT_FALSE(QFile::exists(workFile));
    EXPECT_EQ(TGroupTreeModel::filesOf(group(0)), (QStringList{a, b}));
    EXPECT_EQ(readBytes(a), beforeA);
    EXPECT_EQ(readBytes(b), beforeB);
}

TEST_F(JoinView, MergeRunsOffTheGuiThreadAndNothingElseStartsMeanwhile) {
    const QString a = v3(QStringLiteral("a.xml"));
    add({a});
    std::atomic<int> stores{0};
    std::atomic<bool> inStore{false}, release{false};
    Qt::HANDLE storeThread = nullptr;
    view->setStoreDoc([&](const QString &file, std::function<void(qint64, qint64)> progress) {
        ++stores;
        storeThread = QThread::currentThreadId();
        progress(50, 100);
        inStore = true;
        while (!release)
            QThread::msleep(5);
        QFile::remove(file);
        return 1;
    });
    // The window keeps handling its events while the store runs.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);

    dialogs.answers = {true, true};
    view->JoinXML();
    ASSERT_TRUE(QTest::qWaitFor([&] { return inStore.load(); }));
    auto *progress = child<TWorkProgress>(view.get(), QStringLiteral("WorkProgress"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return progress->percent() == 50; }));
    EXPECT_EQ(progress->text(), QStringLiteral("Zapisywanie dokumentu w bazie danych"));
    EXPECT_NE(storeThread, QThread::currentThreadId());
    EXPECT_TRUE(view->isBusy());
    EXPECT_FALSE(button("VantelButton7")->isEnabled());
    EXPECT_FALSE(button("VantelButton6")->isEnabled());
    // No "Przerwij" once the store has begun: it runs to its end.
    EXPECT_TRUE(child<QWidget>(view.get(), QStringLiteral("WorkProgressCancel"))->isHidden());
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(a)});
    EXPECT_FALSE(tree()->acceptsDrop(&mime));
    view->JoinXML();      // a second merge
    view->sprawdzClick(); // a check
    view->RemoveTreeViewNode();
    const int ticksBefore = ticks;
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks > ticksBefore + 3; }));
    view->close(); // waits for the end of the work
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(model()->rowCount(), 1);

    release = true;
    ASSERT_TRUE(waitIdle(*view));
    EXPECT_EQ(stores, 1);
    EXPECT_EQ(view->lastDocumentId(), 1);
    // The close asked for meanwhile: the stored group goes at once, without
    // the pause and the question about sending; the groups are saved.
    EXPECT_EQ(dialogs.questions, QStringList{QuestionOneFile});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->isVisible(); }));
    EXPECT_EQ(model()->rowCount(), 0);
    EXPECT_TRUE(QFile::exists(home.file(QStringLiteral("ini/grupy.xml"))));
    EXPECT_TRUE(button("VantelButton7")->isEnabled());
    EXPECT_TRUE(progress->isHidden());
}

TEST_F(JoinView, CheckOfALargeGroupCanBeStoppedAndGivesWayToANewSelection) {
    const QString big = bigJpk(dir, QStringLiteral("big.xml"), 150000);
    const QString small = v3(QStringLiteral("small.xml"));
    auto *progress = child<TWorkProgress>(view.get(), QStringLiteral("WorkProgress"));
    auto *cancel = child<TVantelButton>(view.get(), QStringLiteral("WorkProgressCancel"));
    auto startCheck = [&] {
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return progress->text().startsWith(QStringLiteral("Sprawdzanie pliku 1 z 2")) &&
                   progress->percent() > 0;
        }));
        EXPECT_FALSE(cancel->isHidden());
    };

    // "Przerwij": the check ends where it is; the rest stays unchecked.
    view->AddFiles({big, small});
    startCheck();
    cancel->Click();
    ASSERT_TRUE(waitIdle(*view));
    EXPECT_TRUE(logHas(*view, QStringLiteral("╳ Operacja przerwana")));
    EXPECT_FALSE(logHas(*view, QStringLiteral("Grupa poprawna")));
    EXPECT_EQ(TGroupTreeModel::state(group(0)->child(1)), TGroupTreeModel::nsNotChecked);

    // Another node selected meanwhile: the check in hand gives way to its own.
    view->sprawdzClick();
    startCheck();
    select(group(0)->child(1));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return TGroupTreeModel::state(group(0)->child(1)) == TGroupTreeModel::nsCorrect; }));
    ASSERT_TRUE(waitIdle(*view));
    EXPECT_FALSE(logHas(*view, QStringLiteral("Operacja przerwana")));
    EXPECT_TRUE(logHas(*view, QStringLiteral("2. √ Poprawny JPK")));
    EXPECT_EQ(child<QLabel>(view.get(), QStringLiteral("NazwaPliku"))->text(), small);
}

TEST_F(JoinView, PreviewRemovingAndPrinting) {
    const QString a = v3(QStringLiteral("a.xml"));
    view->PrintMessages();
    view->PrintHeaders();
    EXPECT_EQ(dialogs.messages, (QStringList{"Brak komunikatów do wydruku ", "Brak danych do wydruku "}));

    add({a});
    // Selecting a file checks it and shows its preview.
    auto *browser = child<QWidget>(view.get(), QStringLiteral("HTMLViewerIECh"))->findChild<QTextBrowser *>();
    ASSERT_NE(browser, nullptr);
    select(group(0)->child(0));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return browser->toPlainText().contains(QStringLiteral("5261040828")); }));
    ASSERT_TRUE(waitIdle(*view));
    QWidget *nodes = widget("Nodes");
    EXPECT_FALSE(nodes->isHidden());
    EXPECT_EQ(child<QLabel>(view.get(), QStringLiteral("NazwaPliku"))->text(), a);
    child<QRadioButton>(view.get(), QStringLiteral("vat7"))->click();
    ASSERT_TRUE(waitIdle(*view));
    EXPECT_FALSE(nodes->isHidden());
    EXPECT_FALSE(browser->toPlainText().isEmpty());
    view->PrintHeaders();
    EXPECT_EQ(dialogs.printCount, 1);

    dialogs.answers = {false};
    view->usunWybranyClick();
    EXPECT_EQ(dialogs.questions.last(),
              QStringLiteral(
                  "Usunąć zaznaczony element ?\r\n\r\nOperacja nie usunie żadnych plików użytkownika.\r\n"
                  "Usunięte będą tylko zapisy z tego okna."));
    EXPECT_EQ(model()->rowCount(), 1);
    dialogs.answers = {true};
    view->usunWszystkoClick();
    EXPECT_EQ(model()->rowCount(), 0);
    EXPECT_TRUE(nodes->isHidden());
    EXPECT_FALSE(messages(*view)->isMessageWindowVisible());
    EXPECT_TRUE(QFile::exists(a)); // files on disk are never touched
}

TEST_F(JoinView, MergedFileThatCannotBeWrittenLeavesTheGroup) {
    // The work folder is a file: no work file can be made there.
    const QString notAFolder = dir.filePath(QStringLiteral("notadir"));
    writeBytes(notAFolder, "x");
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(notAFolder));
    TPathInit blocked(home.path());
    TJoinJPK v(blocked, dm);
    if (oldTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmp);
    v.setStoreDoc([&](const QString &file, std::function<void(qint64, qint64)>) {
        stored << file;
        return 1;
    });
    const QString a = v3(QStringLiteral("a.xml"));
    v.AddFiles({a});
    ASSERT_TRUE(waitIdle(v));
    dialogs.answers = {true};
    v.JoinXML();
    ASSERT_TRUE(waitIdle(v));
    EXPECT_TRUE(stored.isEmpty());
    EXPECT_EQ(child<TGroupTreeView>(&v, QStringLiteral("TreeView1"))->groupModel()->rowCount(), 1);
    EXPECT_TRUE(logHas(v, QStringLiteral("╳ Scalenie nie może być wykonane.")));
    EXPECT_TRUE(logHas(v, QStringLiteral("Nie powiodło się utworzenie połączonego pliku JPK")));
    EXPECT_TRUE(logHas(v, QStringLiteral("Błąd przy zapisywaniu pliku")));
}

// What the screen says belongs to what is selected: a file clicked in a
// checked group leaves the group's verdict in the log and its picture; a
// new empty group shows no other group's file or verdict; a renamed group
// keeps its name in the groups file.
TEST_F(JoinView, StaleStateClickAFileAddAGroupRenameIt) {
    const QString a = v3(QStringLiteral("a.xml")), b = v3(QStringLiteral("b.xml"));
    add({a, b});
    ASSERT_EQ(TGroupTreeModel::state(group(0)), TGroupTreeModel::nsCorrect);
    const QStringList groupLog = messages(*view)->lines();
    ASSERT_TRUE(logHas(*view, QStringLiteral("√ Grupa poprawna")));

    pick(group(0)->child(1));
    QWidget *nodes = widget("Nodes");
    EXPECT_FALSE(nodes->isHidden()); // the file's page
    EXPECT_EQ(messages(*view)->lines(), groupLog);
    EXPECT_EQ(TGroupTreeModel::state(group(0)), TGroupTreeModel::nsCorrect);

    // Another group's file clicked: its own lines replace the verdict. The
    // new empty group takes the file of another taxpayer, and its name.
    const QString c =
        v3(QStringLiteral("c.xml"), {{QStringLiteral("5261040828"), QStringLiteral("7010002137")}});
    view->dodajGrupeClick();
    EXPECT_TRUE(nodes->isHidden());
    EXPECT_FALSE(messages(*view)->isMessageWindowVisible());
    ASSERT_EQ(model()->rowCount(), 2);
    add({c});
    ASSERT_EQ(model()->rowCount(), 2);
    EXPECT_EQ(TGroupTreeModel::filesOf(group(1)), QStringList{c});
    EXPECT_EQ(group(1)->text(), QStringLiteral("Firma Testowa Sp. z o.o. — 2018-02, JPK_VAT"));
    EXPECT_TRUE(logHas(*view, QStringLiteral("Grupa poprawna"))); // the new group's verdict
    pick(group(0)->child(0));
    EXPECT_FALSE(logHas(*view, QStringLiteral("Grupa poprawna")));

    // Renamed from the tree's menu (F2 in the tree does the same).
    pick(group(1));
    QAction *rename = view->findChild<QAction *>(QStringLiteral("ZmienNazwe2"));
    ASSERT_NE(rename, nullptr);
    rename->trigger();
    auto *editor = tree()->findChild<QLineEdit *>(); // the name open for editing
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Kowalski, marzec"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return group(1)->text() == QStringLiteral("Kowalski, marzec"); }));
    QCoreApplication::processEvents();
    const QString saved = QString::fromUtf8(readBytes(home.file(QStringLiteral("ini/grupy.xml"))));
    EXPECT_TRUE(saved.contains(QStringLiteral("<Group Value=\"Kowalski, marzec\">"))) << saved.toStdString();
}
