// Month's end with many clients: the files of all of them added at once go
// to a group each (taxpayer, form, period), and "Scal wszystkie" merges the
// lot with the questions first and one summary at the end. Driven
// offscreen, the dialogs and the store the test's own.

#include "MergeTestSupport.h"

#include "common/TestHome.h"
#include "documents/DuplicateDeclined.h"
#include "forms/V7Fixture.h"
#include "merge/GroupSorting.h"
#include "merge/GroupTreeModel.h"
#include "merge_ui/DeclarationDialog.h"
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
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

using namespace mergetest;

namespace {
const QString NipB = QStringLiteral("7010002137");
const QString NipC = QStringLiteral("7770001112");

QString linesOf(const TJoinJPK &v) {
    return v.findChild<TRitchEditMessages *>(QStringLiteral("RM"))->lines().join(QLatin1Char('\n'));
}

// A drop as a desktop file manager makes it: nothing but text/uri-list,
// one percent-encoded URL a line, each line ended by CR LF.
void dropAsFileManager(QWidget *target, const QStringList &paths) {
    QByteArray list;
    for (const QString &p : paths)
        list += QUrl::fromLocalFile(p).toEncoded() + "\r\n";
    QMimeData mime;
    mime.setData(QStringLiteral("text/uri-list"), list);
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
}

QStringList names(const TGroupTreeModel &m) {
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i)
        out << m.item(i)->text();
    return out;
}

QStringList fileNames(const QStandardItem *group) {
    QStringList out;
    for (const QString &f : TGroupTreeModel::filesOf(group))
        out << QFileInfo(f).fileName();
    return out;
}

QString v7Name() {
    return QStringLiteral("Firma Testowa Sp. z o.o. — %1-02, JPK_V7M")
        .arg(v7test::yearOf(QStringLiteral("JPK_V7M(3)")));
}

QString v7File(const QString &path) {
    v7test::File f;
    f.sales = {v7test::sale(f, QStringLiteral("FV/1"),
                            {{QStringLiteral("K_19"), QStringLiteral("100.00")},
                             {QStringLiteral("K_20"), QStringLiteral("23.00")}})};
    return v7test::write(f, path);
}
} // namespace

class MonthEnd : public ::testing::Test {
protected:
    TestHome home;
    TPathInit paths{home.path()};
    TdmJPK dm; // no database here: the stores are the tests' own
    TScriptedDialogs dialogs;
    TDialogsScope scope{&dialogs};
    QTemporaryDir dir;
    std::unique_ptr<TJoinJPK> view;
    QStringList stored; // the NIP of each document stored, in order

    void SetUp() override { open(); }
    void open() {
        view = std::make_unique<TJoinJPK>(paths, dm);
        view->resize(1000, 640);
        view->show();
        view->setRemovalPause(0);
        view->setStoreDoc([this](const QString &file, std::function<void(qint64, qint64)>) {
            const QString text = QString::fromUtf8(readBytes(file));
            QFile::remove(file);
            if (text.contains(NipB)) // stored before: the user says "Nie"
                throw TDuplicateDeclined(3);
            stored << (text.contains(QStringLiteral("<NIP>5261040828</NIP>")) ? QStringLiteral("5261040828")
                                                                              : QStringLiteral("inny"));
            return 10 + int(stored.size());
        });
    }
    QString v3(const QString &name, const QList<QPair<QString, QString>> &repl = {}) {
        return copyFixture(dir, QStringLiteral("merge/zero-pairs-v3/in-1.xml"), name, repl);
    }
    TGroupTreeView *tree() const { return child<TGroupTreeView>(view.get(), QStringLiteral("TreeView1")); }
    TGroupTreeModel *model() const { return tree()->groupModel(); }
    QStandardItem *group(const QString &name) const {
        for (int i = 0; i < model()->rowCount(); ++i)
            if (model()->item(i)->text() == name)
                return model()->item(i);
        return nullptr;
    }
};

TEST_F(MonthEnd, FilesOfManyClientsDroppedTogetherGoToAGroupEach) {
    // One client folder, as an accountant keeps it: two files of one
    // client and period, the next month, another client, a JPK_V7M file,
    // and two files that are no JPK.
    const QString folder = QStringLiteral("Klienci marzec ąę");
    QDir(dir.path()).mkpath(folder);
    const QString a1 = v3(folder + QStringLiteral("/a1.xml"));
    const QString a2 = v3(folder + QStringLiteral("/a2.xml"));
    v3(folder + QStringLiteral("/a3.xml"), {{QStringLiteral("2018-02-01"), QStringLiteral("2018-03-01")},
                                            {QStringLiteral("2018-02-28"), QStringLiteral("2018-03-31")}});
    v3(folder + QStringLiteral("/b1.xml"),
       {{QStringLiteral("5261040828"), NipB},
        {QStringLiteral("Firma Testowa Sp. z o.o."), QStringLiteral("Zakład „Ćma” Sp. j.")}});
    writeBytes(dir.filePath(folder + QStringLiteral("/broken.xml")), "<JPK><Naglowek>");
    v7File(dir.filePath(folder + QStringLiteral("/c1.xml")));
    writeBytes(dir.filePath(folder + QStringLiteral("/notjpk.xml")), "<faktury><faktura/></faktury>");

    dropAsFileManager(child<QWidget>(view.get(), QStringLiteral("Grupy")), {dir.filePath(folder)});
    ASSERT_TRUE(waitIdle(*view));
    const QString g1 = QStringLiteral("Firma Testowa Sp. z o.o. — 2018-02, JPK_VAT");
    const QString g2 = QStringLiteral("Firma Testowa Sp. z o.o. — 2018-03, JPK_VAT");
    const QString g3 = QStringLiteral("Zakład „Ćma” Sp. j. — 2018-02, JPK_VAT");
    ASSERT_EQ(names(*model()), (QStringList{g1, g2, g3, TGroupSorting::ApartGroupName, v7Name()}));
    EXPECT_EQ(fileNames(group(g1)), (QStringList{"a1.xml", "a2.xml"}));
    EXPECT_EQ(fileNames(group(g2)), QStringList{"a3.xml"});
    EXPECT_EQ(fileNames(group(g3)), QStringList{"b1.xml"});
    EXPECT_EQ(fileNames(group(v7Name())), QStringList{"c1.xml"});
    // The files apart say why, in the tree and in the log.
    QStandardItem *apart = group(TGroupSorting::ApartGroupName);
    ASSERT_EQ(fileNames(apart), (QStringList{"broken.xml", "notjpk.xml"}));
    EXPECT_TRUE(apart->child(0)
                    ->index()
                    .data(Qt::ToolTipRole)
                    .toString()
                    .endsWith(QStringLiteral("to nie jest poprawny plik XML")));
    EXPECT_TRUE(apart->child(1)
                    ->index()
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("to nie jest plik JPK")));
    // Each group checked, one line each.
    for (const QString &g : {g1, g2, g3, v7Name()})
        EXPECT_EQ(TGroupTreeModel::state(group(g)), TGroupTreeModel::nsCorrect) << g.toStdString();
    const QString log = linesOf(*view);
    EXPECT_TRUE(log.contains(QStringLiteral("√ Dodano 5 plików do 4 grup"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Poza grupami: 2 pliki"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("√ ") + g1 + QStringLiteral(": 2 pliki, grupa poprawna")));
    EXPECT_TRUE(log.contains(QStringLiteral("notjpk.xml: to nie jest plik JPK")));
    EXPECT_TRUE(dialogs.questions.isEmpty());

    // The same folder again: nothing new.
    dropAsFileManager(child<QWidget>(view.get(), QStringLiteral("Grupy")), {dir.filePath(folder)});
    ASSERT_TRUE(waitIdle(*view));
    EXPECT_EQ(model()->rowCount(), 5);
    EXPECT_TRUE(linesOf(*view).contains(QStringLiteral("Już na liście (pominięte): 7 plików")));

    // After a restart the groups are back under their names, the one the
    // user gave too; a new file of a client joins the client's group, read
    // from the files, whatever is selected.
    group(g3)->setText(QStringLiteral("Ćma, marzec"));
    view->close();
    view.reset();
    open();
    ASSERT_EQ(names(*model()),
              (QStringList{g1, g2, QStringLiteral("Ćma, marzec"), TGroupSorting::ApartGroupName, v7Name()}));
    const QString b2 = v3(QStringLiteral("b2.xml"), {{QStringLiteral("5261040828"), NipB}});
    tree()->setCurrentIndex(group(g1)->index());
    QTest::qWait(30);
    ASSERT_TRUE(waitIdle(*view));
    view->AddFiles({b2, a1, a2});
    ASSERT_TRUE(waitIdle(*view));
    EXPECT_EQ(model()->rowCount(), 5);
    EXPECT_EQ(fileNames(group(QStringLiteral("Ćma, marzec"))), (QStringList{"b1.xml", "b2.xml"}));
    EXPECT_EQ(fileNames(group(g1)), (QStringList{"a1.xml", "a2.xml"}));
}

// A new empty group takes the files of the first client that has no group
// yet, and that client's name; a file that fits no group goes apart even
// when dropped on a group.
TEST_F(MonthEnd, AnEmptyGroupTakesTheFirstNewClient) {
    const QString a = v3(QStringLiteral("a.xml"));
    view->AddFiles({a});
    ASSERT_TRUE(waitIdle(*view));
    view->dodajGrupeClick();
    ASSERT_EQ(model()->rowCount(), 2);
    const QString b = v3(QStringLiteral("b.xml"), {{QStringLiteral("5261040828"), NipB}});
    const QString c = v3(QStringLiteral("c.xml"), {{QStringLiteral("5261040828"), NipC}});
    const QString a2 = v3(QStringLiteral("a2.xml"));
    const QString gone = dir.filePath(QStringLiteral("gone.xml"));
    view->AddFiles({a2, b, c, gone});
    ASSERT_TRUE(waitIdle(*view));
    ASSERT_EQ(model()->rowCount(), 4);
    EXPECT_EQ(fileNames(model()->item(0)), (QStringList{"a.xml", "a2.xml"}));
    EXPECT_EQ(fileNames(model()->item(1)), QStringList{"b.xml"});
    EXPECT_EQ(model()->item(1)->text(), QStringLiteral("Firma Testowa Sp. z o.o. — 2018-02, JPK_VAT"));
    EXPECT_EQ(fileNames(model()->item(2)), QStringList{"c.xml"});
    EXPECT_EQ(model()->item(3)->text(), TGroupSorting::ApartGroupName);
    EXPECT_TRUE(model()
                    ->item(3)
                    ->child(0)
                    ->index()
                    .data(Qt::ToolTipRole)
                    .toString()
                    .endsWith(QStringLiteral("plik nie istnieje")));
}

// "Scal wszystkie": every group's choices come first, before anything is
// merged; then the groups are merged without a pause or a question each;
// one question ends the run. A group that fails, one whose choice is
// declined, one whose document the user does not store again, and the
// JPK_V7 group (saved to the chosen folder, not stored) stay in the tree.
TEST_F(MonthEnd, ScalWszystkieAsksFirstThenMergesTheLotWithOneSummary) {
    const QString w = copyFixture(dir, QStringLiteral("jpkxml/v2.xml"), QStringLiteral("w.xml"));
    const QString k = copyFixture(dir, QStringLiteral("jpkxml/v2-krakow.xml"), QStringLiteral("k.xml"));
    const QString a1 = v3(QStringLiteral("a1.xml"));
    const QString a2 =
        v3(QStringLiteral("a2.xml"), {{QStringLiteral("Firma Testowa"), QStringLiteral("Firma Nowa")}});
    const QString firma = QStringLiteral("Firma Testowa Sp. z o.o.");
    const QString b =
        v3(QStringLiteral("b.xml"), {{QStringLiteral("5261040828"), NipB}, {firma, QStringLiteral("Beta")}});
    const QString bad = v3(QStringLiteral("bad.xml"),
                           {{QStringLiteral("5261040828"), NipC},
                            {firma, QStringLiteral("Gamma")},
                            {QStringLiteral("<K_16>5.00</K_16>"), QStringLiteral("<K_16>pięć</K_16>")}});
    const QString declined =
        v3(QStringLiteral("d.xml"),
           {{QStringLiteral("5261040828"), QStringLiteral("1060000062")}, {firma, QStringLiteral("Delta")}});
    const QString v7 = v7File(dir.filePath(QStringLiteral("v7.xml")));
    view->AddFiles({w, k, a1, a2, b, bad, declined, v7});
    ASSERT_TRUE(waitIdle(*view));
    ASSERT_EQ(model()->rowCount(), 6);
    const QString cityGroup = model()->item(0)->text();
    const QString declinedGroup = model()->item(4)->text();
    ASSERT_EQ(declinedGroup, QStringLiteral("Delta — 2018-02, JPK_VAT"));

    // The choices: the city of the JPK_VAT(2) pair, the full name of the
    // pair of client A, the declaration pane of the JPK_V7 group; the
    // groups of one file ask nothing.
    QStringList titles;
    QList<int> storedWhenAsked;
    dialogs.onExec = [&](QDialog *d) {
        storedWhenAsked << int(stored.size());
        if (auto *p = qobject_cast<TNameCityParam *>(d)) {
            titles << p->Title() + QStringLiteral(" | ") + p->About();
            p->ok()->Click();
            return p->result();
        }
        if (auto *pane = qobject_cast<TDeclarationDialog *>(d)) {
            titles << QStringLiteral("deklaracja");
            pane->ok()->Click();
            return pane->result();
        }
        return int(QDialog::Rejected);
    };
    dialogs.answers = {false}; // the one question: not to the send view now
    view->setStoreDoc([this](const QString &file, std::function<void(qint64, qint64)>) -> int {
        const QString text = QString::fromUtf8(readBytes(file));
        QFile::remove(file);
        if (text.contains(QStringLiteral("1060000062")))
            throw TDuplicateDeclined(3);
        stored << file;
        return 20 + int(stored.size());
    });
    child<TVantelButton>(view.get(), QStringLiteral("VantelButton9"))->Click();
    ASSERT_TRUE(waitIdle(*view));

    // Each choice names its group.
    EXPECT_EQ(titles,
              (QStringList{QStringLiteral("Taliron : Wybierz nazwę miejscowości | Grupa: ") + cityGroup,
                           QStringLiteral("Taliron : Wybierz pełną nazwę podmiotu | Grupa: ") +
                               QStringLiteral("Firma Testowa Sp. z o.o. — 2018-02, JPK_VAT"),
                           QStringLiteral("deklaracja")}));
    EXPECT_EQ(storedWhenAsked, (QList<int>{0, 0, 0}));
    EXPECT_EQ(stored.size(), 4); // the pairs, b.xml and the JPK_V7 group
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.questions.first().startsWith(QStringLiteral("Scal wszystkie: scalono 4 z 6 grup.")))
        << dialogs.questions.first().toStdString();
    EXPECT_TRUE(dialogs.questions.first().endsWith(QStringLiteral("Czy chcesz przejść do Wysyłki?")));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(QLatin1Char('\n')).toStdString();

    // What stays: the group that failed and the one not stored again.
    ASSERT_EQ(model()->rowCount(), 2);
    EXPECT_EQ(fileNames(model()->item(0)), QStringList{"bad.xml"});
    EXPECT_EQ(TGroupTreeModel::state(model()->item(0)), TGroupTreeModel::nsIncorrect);
    EXPECT_EQ(model()->item(1)->text(), declinedGroup);
    const QString log = linesOf(*view);
    EXPECT_TRUE(log.contains(QStringLiteral("Scal wszystkie: scalono 4 z 6 grup"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(": dokument nr 21 przekazany do wysłania")));
    EXPECT_TRUE(log.contains(QStringLiteral("grupa niepoprawna: błędne pliki JPK: bad.xml")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(declinedGroup + QStringLiteral(": nie zapisano ponownie: ta sama treść")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("temp"))) << log.toStdString();
}

// The pause after a single merge, meant for reading, ends with Enter or Esc.
TEST_F(MonthEnd, TheCountdownAfterAMergeEndsWithEnterOrEsc) {
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        view->setRemovalPause(60000);
        view->AddFiles({v3(QStringLiteral("a%1.xml").arg(int(key)))});
        ASSERT_TRUE(waitIdle(*view));
        auto *progress = child<TWorkProgress>(view.get(), QStringLiteral("WorkProgress"));
        dialogs.answers = {true, false};
        dialogs.questions.clear();
        view->JoinXML();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return progress->text().startsWith(QStringLiteral("Grupa zostanie usunięta za")); }));
        EXPECT_TRUE(progress->text().endsWith(QStringLiteral("(Enter lub Esc: od razu)")));
        EXPECT_EQ(model()->rowCount(), 1);
        QTest::keyClick(tree(), key);
        EXPECT_EQ(model()->rowCount(), 0) << key;
        ASSERT_TRUE(waitIdle(*view, 2000));
        EXPECT_EQ(dialogs.questions.size(), 2);
        EXPECT_EQ(dialogs.questions.last(),
                  QStringLiteral("Scalenie wykonano pomyślnie.\r\nCzy chcesz przejść do Wysyłki?"));
    }
}
