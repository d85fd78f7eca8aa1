// The merge view driven offscreen, its dialogs answered by the test. The
// store is replaced here (the whole road with the real database is in
// MergeRoadTest.cpp).

#include "MergeTestSupport.h"

#include "common/TestHome.h"
#include "jpkxml/XmlFinder.h"
#include "merge/FileBrowser.h"
#include "merge/GroupTreeModel.h"
#include "merge/GroupTreeView.h"
#include "merge/JoinJPK.h"
#include "merge/NameCityParam.h"
#include "merge/WorkProgress.h"
#include "shell/PathInit.h"
#include "shell/RitchEditMessages.h"
#include "shell/ScriptedDialogs.h"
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
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace mergetest;

namespace {
const QString QuestionOneFile =
    QStringLiteral("”Scalasz” pojedynczy plik JPK.\r\nCzy chcesz go przekazać do Wysyłki?");
const QString QuestionDone = QStringLiteral("Scalenie wykonano pomyślnie.\r\nCzy chcesz przejść do Wysyłki?");

bool logHas(const TJoinJPK &v, const QString &text) {
    for (const QString &l : v.messageBox()->lines())
        if (l.contains(text))
            return true;
    return false;
}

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
    TScriptedDialogs dialogs;
    TDialogsScope scope{&dialogs};
    QTemporaryDir dir;
    std::unique_ptr<TJoinJPK> view;
    QStringList stored;       // files handed to the store
    QByteArray storedContent; // the merged file as the store saw it

    void SetUp() override {
        view = std::make_unique<TJoinJPK>();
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
    TGroupTreeModel *model() const { return view->model(); }
    QStandardItem *group(int i) const { return model()->item(i); }
    void select(QStandardItem *item) {
        view->TreeView1()->selectionModel()->setCurrentIndex(item->index(),
                                                             QItemSelectionModel::ClearAndSelect);
    }
};

TEST_F(JoinView, OneFileGroupAsksFirstAndNoLeavesEverything) {
    const QString a = v3(QStringLiteral("a.xml"));
    const QByteArray before = readBytes(a);
    view->AddFiles({a});
    ASSERT_EQ(model()->rowCount(), 1);
    EXPECT_EQ(TGroupTreeModel::state(group(0)), TGroupTreeModel::nsCorrect);
    EXPECT_TRUE(logHas(*view, QStringLiteral("√ Grupa poprawna")));

    dialogs.answers = {false};
    view->JoinXML();
    EXPECT_EQ(dialogs.questions, QStringList{QuestionOneFile});
    EXPECT_TRUE(stored.isEmpty());
    EXPECT_EQ(model()->rowCount(), 1);
    EXPECT_EQ(TGroupTreeModel::filesOf(group(0)), QStringList{a});
    EXPECT_EQ(readBytes(a), before);

    // "Tak": joined without a city or name choice, stored, the group gone.
    dialogs.questions.clear();
    dialogs.answers = {true, false};
    view->JoinXML();
    EXPECT_EQ(dialogs.questions, (QStringList{QuestionOneFile, QuestionDone}));
    EXPECT_TRUE(dialogs.executed.isEmpty());
    ASSERT_EQ(stored.size(), 1);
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
    drop(view->Grupy(), {d.filePath(QStringLiteral("folder")), a}, QPoint(10, 10));
    ASSERT_EQ(model()->rowCount(), 1);
    EXPECT_EQ(TGroupTreeModel::filesOf(group(0)), (QStringList{a, b}));
    EXPECT_TRUE(view->TreeView1()->isExpanded(group(0)->index()));

    // Onto the group (or one of its files): the same file again is not added.
    TGroupTreeView *tree = view->TreeView1();
    drop(tree->viewport(), {a, c}, tree->visualRect(group(0)->child(0)->index()).center());
    EXPECT_EQ(TGroupTreeModel::filesOf(group(0)), (QStringList{a, b, c}));
    // Below the nodes: a new group, which takes the file once more.
    drop(tree->viewport(), {a}, QPoint(5, tree->viewport()->height() - 3));
    ASSERT_EQ(model()->rowCount(), 2);
    EXPECT_EQ(TGroupTreeModel::filesOf(group(1)), QStringList{a});

    // A node dragged within the tree moves to the group under the pointer;
    // where the group has it already, it stays where it was.
    auto nodeDrop = [&](QStandardItem *node, QStandardItem *target) {
        std::unique_ptr<QMimeData> mime(model()->mimeData({node->index()}));
        tree->onDrop(TGroupDrop{mime.get(), tree, target});
    };
    nodeDrop(group(0)->child(2), group(1)); // c moves
    EXPECT_EQ(TGroupTreeModel::filesOf(group(0)), (QStringList{a, b}));
    EXPECT_EQ(TGroupTreeModel::filesOf(group(1)), (QStringList{a, c}));
    nodeDrop(group(0)->child(0), group(1)); // a is there already
    EXPECT_EQ(TGroupTreeModel::filesOf(group(0)), (QStringList{a, b}));

    // A node dropped on the bin goes without a question.
    std::unique_ptr<QMimeData> mime(model()->mimeData({group(1)->index()}));
    static_cast<TDropArea *>(view->PanelKosz())->onDrop(TGroupDrop{mime.get(), tree, nullptr});
    EXPECT_EQ(model()->rowCount(), 1);
    EXPECT_TRUE(dialogs.questions.isEmpty());
}

TEST_F(JoinView, GroupsSurviveClosingAndMissingFilesShowGreyAndIncorrect) {
    const QString a = v3(QStringLiteral("a.xml"));
    const QString gone = dir.filePath(QStringLiteral("gone.xml"));
    view->AddFiles({a, gone});
    ASSERT_EQ(model()->rowCount(), 1);
    QStandardItem *missing = group(0)->child(1);
    EXPECT_EQ(TGroupTreeModel::state(missing), TGroupTreeModel::nsMissing);
    EXPECT_TRUE(model()->data(missing->index(), Qt::FontRole).value<QFont>().italic());
    EXPECT_EQ(TGroupTreeModel::state(group(0)), TGroupTreeModel::nsIncorrect);
    EXPECT_EQ(group(0)->data(TGroupTreeModel::ImageIndexRole).toInt(), 2);
    EXPECT_TRUE(logHas(*view, QStringLiteral("Nie istnieje w podanym katalogu !")));
    EXPECT_TRUE(logHas(*view, QStringLiteral("╳ Grupa niepoprawna")));

    view->close();
    const QByteArray saved = readBytes(home.file(QStringLiteral("ini/grupy.xml")));
    EXPECT_TRUE(saved.startsWith(
        "<TreeView>\r\n<Group Value=\"Grupa JPK\"/>\r\n<Group Value=\"Grupa JPK\">\r\n\t<Item"));
    view.reset();

    TJoinJPK again;
    ASSERT_EQ(again.model()->rowCount(), 2);
    EXPECT_EQ(again.model()->item(0)->rowCount(), 0);
    EXPECT_EQ(TGroupTreeModel::filesOf(again.model()->item(1)), (QStringList{a, gone}));
    EXPECT_TRUE(again.TreeView1()->isExpanded(again.model()->item(1)->index()));

    // A file that is not well-formed is not loaded (and is replaced on closing).
    again.close();
    writeBytes(home.file(QStringLiteral("ini/grupy.xml")), "<TreeView><Group");
    TJoinJPK broken;
    EXPECT_EQ(broken.model()->rowCount(), 0);
}

TEST_F(JoinView, FileBrowserKeepsTheLogPanelTall) {
    view->DodajPlikiClick();
    ASSERT_NE(view->FileBrowser(), nullptr);
    EXPECT_FALSE(view->FileBrowser()->isHidden());
    EXPECT_GE(view->Komunikaty()->height(), 350);
    EXPECT_LE(view->PanelPrawy()->width(), 250);
    for (const QSize size : {QSize(1400, 1000), QSize(1100, 700), QSize(1600, 1100)}) {
        view->resize(size);
        QCoreApplication::processEvents();
        EXPECT_GE(view->Komunikaty()->height(), 350) << size.width() << "x" << size.height();
        EXPECT_LE(view->PanelPrawy()->width(), 250);
    }
    // "Zamknij": the sizes from before come back.
    view->FileBrowser()->cancel()->Click();
    EXPECT_TRUE(view->FileBrowser()->isHidden());
    EXPECT_EQ(view->Komunikaty()->height(), view->Splitter1Pos());
    EXPECT_EQ(view->PanelPrawy()->width(), view->Splitter2Pos());
}

TEST_F(JoinView, CityChoiceTakesTheEditedValue) {
    const QString w = copyFixture(dir, QStringLiteral("jpkxml/v2.xml"), QStringLiteral("w.xml"));
    const QString k = copyFixture(dir, QStringLiteral("jpkxml/v2-krakow.xml"), QStringLiteral("k.xml"));
    view->AddFiles({w, k});
    QStringList titles, rows;
    dialogs.onExec = [&](QDialog *d) {
        auto *p = qobject_cast<TNameCityParam *>(d);
        if (!p)
            return int(QDialog::Rejected);
        titles << p->Title();
        for (int i = 0; i < p->StringGrid1()->rowCount(); ++i)
            rows << p->StringGrid1()->item(i, 0)->text();
        p->StringGrid1()->setCurrentCell(1, 0);
        p->StringGrid1()->item(1, 0)->setText(QStringLiteral("Kraków-Nowa Huta"));
        p->ok()->Click();
        return p->result();
    };
    dialogs.answers = {false};
    view->JoinXML();
    EXPECT_EQ(titles, QStringList{"Taliron : Wybierz nazwę miejscowości"});
    EXPECT_EQ(rows, (QStringList{"Warszawa", "Kraków"}));
    ASSERT_EQ(stored.size(), 1);
    TXmlDocument merged;
    ASSERT_TRUE(merged.loadXML(storedContent));
    EXPECT_EQ(TXmlFinder().GetNodeValue(&merged, QStringLiteral("Miejscowosc")),
              QStringLiteral("Kraków-Nowa Huta"));

    // Cancelling the choice stops the merge; the group stays.
    view->AddFiles({w, k});
    dialogs.onExec = [](QDialog *) { return int(QDialog::Rejected); };
    view->JoinXML();
    EXPECT_EQ(stored.size(), 1);
    EXPECT_EQ(model()->rowCount(), 1);
}

TEST_F(JoinView, RefusalsAndFailuresLeaveTheGroupAndTheFiles) {
    // Nothing selected.
    view->SprawdzClick();
    EXPECT_TRUE(logHas(*view, QStringLiteral("╳ Wybierz plik JPK lub grupę do weryfikacji")));
    view->JoinXML();
    EXPECT_TRUE(logHas(*view, QStringLiteral("╳  Wybierz grupę z plikami JPK do scalenia")));

    // Different taxpayers: the header check's lines, nothing asked or stored.
    const QString a = v3(QStringLiteral("a.xml"));
    const QString n =
        v3(QStringLiteral("n.xml"), {{QStringLiteral("5261040828"), QStringLiteral("7010002137")}});
    view->AddFiles({a, n});
    view->JoinXML();
    EXPECT_TRUE(logHas(*view, QStringLiteral("Niezgodne podstawowe atrybuty w nagłówkach plików JPK")));
    EXPECT_TRUE(stored.isEmpty());
    EXPECT_TRUE(dialogs.questions.isEmpty());

    // A file that is no JPK: the schema report.
    model()->removeRows(0, model()->rowCount());
    const QString bad = dir.filePath(QStringLiteral("bad.xml"));
    writeBytes(bad, "not xml at all");
    view->AddFiles({bad});
    ASSERT_EQ(model()->rowCount(), 1);
    view->JoinXML();
    EXPECT_TRUE(logHas(*view, QStringLiteral("Scalenie nie może być wykonane")));
    EXPECT_TRUE(logHas(*view, QStringLiteral("Wybrana grupa zawiera błędne pliki JPK")));
    EXPECT_TRUE(logHas(*view, QStringLiteral("Błędna struktura XML")));

    // The store fails: its message, the group stays, the work file goes.
    model()->removeRows(0, model()->rowCount());
    const QString b =
        v3(QStringLiteral("b.xml"), {{QStringLiteral("Firma Testowa"), QStringLiteral("Firma Nowa")}});
    view->AddFiles({a, b});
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
    view->JoinXML();
    EXPECT_EQ(dialogs.executed, QStringList{"TNameCityParam"});
    EXPECT_EQ(dialogs.messages, QStringList{"Nie można zapisać wiersza 2 pliku: pole K_10"});
    EXPECT_TRUE(logHas(*view, QStringLiteral("Zapisanie dokumentu w bazie danych nie powiodło się")));
    EXPECT_FALSE(workFile.isEmpty());
    EXPECT_FALSE(QFile::exists(workFile));
    EXPECT_EQ(TGroupTreeModel::filesOf(group(0)), (QStringList{a, b}));
    EXPECT_EQ(readBytes(a), beforeA);
    EXPECT_EQ(readBytes(b), beforeB);
}

TEST_F(JoinView, WorkShowsProgressAndNothingElseStartsMeanwhile) {
    const QString a = v3(QStringLiteral("a.xml"));
    view->AddFiles({a});
    int stores = 0;
    bool busySeen = false, buttonsOff = false, dropRefused = false;
    QString progressText;
    view->setStoreDoc([&](const QString &file, std::function<void(qint64, qint64)> progress) {
        ++stores;
        progress(50, 100);
        busySeen = view->isBusy();
        buttonsOff = !view->button(QStringLiteral("VantelButton7"))->isEnabled();
        progressText = view->progress()->text();
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(a)});
        dropRefused = !view->TreeView1()->acceptsDrop(&mime);
        view->JoinXML();      // a second merge
        view->SprawdzClick(); // a check
        view->RemoveTreeViewNode();
        view->close(); // waits for the end of the work
        QFile::remove(file);
        return 1;
    });
    dialogs.answers = {true, false};
    view->JoinXML();
    EXPECT_EQ(stores, 1);
    EXPECT_TRUE(busySeen);
    EXPECT_TRUE(buttonsOff);
    EXPECT_TRUE(dropRefused);
    EXPECT_EQ(progressText, QStringLiteral("Zapisywanie dokumentu w bazie danych"));
    EXPECT_FALSE(view->isBusy());
    EXPECT_TRUE(view->button(QStringLiteral("VantelButton7"))->isEnabled());
    EXPECT_TRUE(view->progress()->isHidden());
    // The close asked for meanwhile comes now, and the groups are saved.
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(waitFor([&] { return !view->isVisible(); }));
    EXPECT_TRUE(QFile::exists(home.file(QStringLiteral("ini/grupy.xml"))));
}

TEST_F(JoinView, PreviewRemovingAndPrinting) {
    const QString a = v3(QStringLiteral("a.xml"));
    view->PrintMessages();
    view->PrintHeaders();
    EXPECT_EQ(dialogs.messages, (QStringList{"Brak komunikatów do wydruku ", "Brak danych do wydruku "}));

    view->AddFiles({a});
    select(group(0)->child(0));
    EXPECT_FALSE(view->Nodes()->isHidden());
    EXPECT_EQ(view->NazwaPliku()->text(), a);
    view->vat7()->click();
    EXPECT_FALSE(view->Nodes()->isHidden());
    view->PrintHeaders();
    EXPECT_EQ(dialogs.printCount, 1);

    dialogs.answers = {false};
    view->UsunWybranyClick();
    EXPECT_EQ(dialogs.questions.last(),
              QStringLiteral(
                  "Usunąć zaznaczony element ?\r\n\r\nOperacja nie usunie żadnych plików użytkownika.\r\n"
                  "Usunięte będą tylko zapisy z tego okna."));
    EXPECT_EQ(model()->rowCount(), 1);
    dialogs.answers = {true};
    view->UsunWszystkoClick();
    EXPECT_EQ(model()->rowCount(), 0);
    EXPECT_TRUE(view->Nodes()->isHidden());
    EXPECT_FALSE(view->messageBox()->isMessageWindowVisible());
    EXPECT_TRUE(QFile::exists(a)); // files on disk are never touched
}

TEST_F(JoinView, MergedFileThatCannotBeWrittenLeavesTheGroup) {
    // The work folder is a file: no work file can be made there.
    const QString notAFolder = dir.filePath(QStringLiteral("notadir"));
    writeBytes(notAFolder, "x");
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(notAFolder));
    TPathInit blocked(home.path());
    TJoinJPK v;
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
    dialogs.answers = {true};
    v.JoinXML();
    EXPECT_TRUE(stored.isEmpty());
    EXPECT_EQ(v.model()->rowCount(), 1);
    bool failed = false, joinLine = false;
    for (const QString &l : v.messageBox()->lines()) {
        failed = failed || l.contains(QStringLiteral("╳ Scalenie nie może być wykonane."));
        joinLine =
            joinLine || l.contains(QStringLiteral("Nie powiodło się utworzenie połączonego pliku JPK"));
    }
    EXPECT_TRUE(failed);
    EXPECT_TRUE(joinLine);
    EXPECT_TRUE(logHas(v, QStringLiteral("Błąd przy zapisywaniu pliku")));
}
