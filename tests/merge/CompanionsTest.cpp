// The merge view's companions: the city and name choice, the document list
// window and the file browser.

#include "MergeTestSupport.h"

#include "common/TestHome.h"

#include "documents_ui/HTMLViewerIECh.h"
#include "jpkxml/ListToXML.h"
#include "jpkxml/XMLToList.h"
#include "merge_ui/FileBrowser.h"
#include "merge_ui/NameCityParam.h"
#include "merge_ui/ShowDocList.h"
#include "merge_ui/StringGrid.h"
#include "uikit/ScriptedDialogs.h"
#include "widgets/VantelButton.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTreeView>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace mergetest;

// Tests dialogs and a file browser by driving their real widgets and checking both what they
// return and what they leave on disk. Modal windows are answered through `TScriptedDialogs`: while
// a `TDialogsScope` is alive, `onExec` receives the dialog, works its buttons and returns the
// result code the caller sees. The browser is shown modelessly instead, so its tests wait with
// `qWaitFor` while `QFileSystemModel` reads folders in the background. Its memory between runs is
// small XML files of `key=value` lines in the folder given to `setPathINI`, which the tests write
// beforehand or read back afterwards.
TEST(NameCityParam, EditedValueIsTakenAndCancelStops) {
    TScriptedDialogs dialogs;
    TDialogsScope scope(&dialogs);
    QString title;
    QStringList rows;
    dialogs.onExec = [&](QDialog *d) {
        auto *p = qobject_cast<TNameCityParam *>(d);
        if (!p)
            return int(QDialog::Rejected);
        title = p->Title();
        for (int i = 0; i < p->StringGrid1()->rowCount(); ++i)
            rows << p->StringGrid1()->item(i, 0)->text();
        p->show();
        p->StringGrid1()->setCurrentCell(1, 0);
        // Opens an in-place editor on the second row and leaves it open, so the value is still
        // only in the editor when OK is clicked. The editor is a child of the grid's viewport,
        // which is why it is looked up there.
        p->StringGrid1()->editItem(p->StringGrid1()->item(1, 0));
        auto *editor = p->StringGrid1()->viewport()->findChild<QLineEdit *>();
        if (editor)
            editor->setText(QStringLiteral("Kraków-Podgórze"));
        p->ok()->Click(); // the open edit is taken over
        return p->result();
    };
    QString choice;
    ASSERT_TRUE(TNameCityParam::Choose(nullptr, QStringLiteral("Wybierz nazwę miejscowości"),
                                       {QStringLiteral("Kraków"), QStringLiteral("KRAKÓW")}, &choice));
    EXPECT_EQ(title, QStringLiteral("Taliron : Wybierz nazwę miejscowości"));
    EXPECT_EQ(rows, (QStringList{"Kraków", "KRAKÓW"}));
    EXPECT_EQ(choice, QStringLiteral("Kraków-Podgórze"));

    dialogs.onExec = [](QDialog *d) {
        auto *p = qobject_cast<TNameCityParam *>(d);
        p->cancel()->Click();
        return p->result();
    };
    // A known value goes in first, so the check after the cancel shows that `choice` was not
    // written to, not merely that the call returned false.
    choice = QStringLiteral("unchanged");
    EXPECT_FALSE(
        TNameCityParam::Choose(nullptr, QStringLiteral("Wybierz pełną nazwę podmiotu"), {"A", "B"}, &choice));
    EXPECT_EQ(choice, QStringLiteral("unchanged"));
}

TEST(ShowDocList, SizeRuleAndNotices) {
    QTemporaryDir dir;
    auto sized = [&](const char *name, qint64 bytes) {
        QFile f(dir.filePath(QLatin1String(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Resizing sets the length without writing any content, as only the file size counts for
        // the rule under test.
        f.resize(bytes);
        return f.fileName();
    };
    const QString small = sized("20mb.xml", 20000000);
    const QString large = sized("25mb.xml", 25000000);
    // Size times factor, in millions of bytes: 20000000 × 0.3 / 1000000 = 6.0, and 25000000 × 0.3
    // gives 7.5.
    EXPECT_DOUBLE_EQ(TShowDocList::DataSizeMB(small, 0.3), 6.0);
    EXPECT_DOUBLE_EQ(TShowDocList::DataSizeMB(large, 0.3), 7.5);
    // A file that does not exist counts as -1 byte, so the result is just below zero (-1 × 1.0 /
    // 1000000) and can be told from an empty file.
    EXPECT_DOUBLE_EQ(TShowDocList::DataSizeMB(dir.filePath(QStringLiteral("none.xml")), 1.0), -0.000001);

    TScriptedDialogs dialogs;
    TDialogsScope scope(&dialogs);
    TShowDocList list;
    // A count of zero documents is refused with its own notice, although the size of 6.0 MB would
    // pass.
    EXPECT_FALSE(list.PokazListeDokumentow(small, QString(), 0, 0.3));
    EXPECT_FALSE(
        list.PokazListeDokumentow(large, QStringLiteral("x.xsl"), 12, 0.3, TShowDocList::Source::SaleRows));
    EXPECT_EQ(dialogs.messages,
              (QStringList{
                  QStringLiteral("Brak dokumentów do wyświetlenia"),
                  QStringLiteral("Uwaga!\r\nPlik JPK jest zbyt duży do generacji podglądu\r\nRozmiar danych "
                                 "do wyświetlenia : 7.500000 MB \r\nLiczba dokumentów do pokazania: 12")}));
    // Both refusals came as messages only; no window was opened for either of them.
    EXPECT_TRUE(dialogs.executed.isEmpty());
    // 6.00 MB is still shown (the file is no JPK: the page says so).
    EXPECT_TRUE(
        list.PokazListeDokumentow(small, QStringLiteral("x.xsl"), 12, 0.3, TShowDocList::Source::SaleRows));
    EXPECT_EQ(dialogs.executed, QStringList{"TShowDocList"});
}

TEST(ShowDocList, PageGoesThroughATemporaryFileDeletedAfterClosing) {
    TScriptedDialogs dialogs;
    TDialogsScope scope(&dialogs);
    const QString jpk = fixture(QStringLiteral("merge/zero-pairs-v3/in-1.xml"));
    QString html;
    bool existed = false;
    QByteArray head;
    QString title, shown;
    // Everything about the page is captured while the window is open, because the temporary file
    // is gone once `PokazListeDokumentow` returns.
    dialogs.onExec = [&](QDialog *d) {
        auto *w = qobject_cast<TShowDocList *>(d);
        html = w->HTMLFileName;
        existed = QFile::exists(html);
        head = readBytes(html).left(3);
        title = w->XMLFileName;
        shown = w->HTMLViewerIECh()->WebBrowser1()->toPlainText();
        return int(QDialog::Rejected);
    };
    TShowDocList list;
    ASSERT_TRUE(list.PokazListeDokumentow(
        jpk, TestHome::sourceDir() + QStringLiteral("data/xsd/tree-view.xsl"), 1, 1.0));
    EXPECT_TRUE(existed);
    EXPECT_TRUE(html.endsWith(QStringLiteral(".htm")));
    EXPECT_TRUE(QFileInfo(html).fileName().startsWith(QStringLiteral("jpk")));
    // The page starts with the UTF-8 byte order mark.
    EXPECT_EQ(head, QByteArray("\xEF\xBB\xBF"));
    EXPECT_EQ(title, jpk);
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_FALSE(QFile::exists(html));
    EXPECT_TRUE(list.HTMLFileName.isEmpty());

    // No style sheet: the raw XML.
    ASSERT_TRUE(list.PokazListeDokumentow(jpk, QString(), 1, 1.0));
    // `onExec` is still set and has overwritten the captured values, so an empty name here means
    // the second call made no temporary page.
    EXPECT_TRUE(html.isEmpty());
    EXPECT_TRUE(shown.contains(QStringLiteral("<LpSprzedazy>3</LpSprzedazy>")));
}

TEST(FileBrowser, ListsJpkFilesOfTheLastFolderAndRemembersIt) {
    // The settings get a folder of their own; `LastPath.xml` beside the listed files would be
    // counted as one more XML file.
    QTemporaryDir dir, ini;
    QDir d(dir.path());
    for (const char *name : {"a.xml", "B.XML", "c.txt"})
        writeBytes(d.filePath(QLatin1String(name)), "<x/>");
    const QString iniPath = ini.path() + QLatin1Char('/');
    const QStringList last{QStringLiteral("LastPath=") + dir.path()};
    ASSERT_TRUE(TListToXML(last).SaveToFile(iniPath + QStringLiteral("LastPath.xml")));

    QStringList chosen;
    bool chose = false;
    {
        TFileBrowser b;
        // The settings folder is given before `show()`, and the remembered folder is expected to
        // be open right after it.
        b.setPathINI(iniPath);
        b.onChoose = [&](const QStringList &paths) {
            chosen = paths;
            chose = true;
        };
        b.show();
        EXPECT_EQ(b.currentFolder(), dir.path());
        QFileSystemModel *m = b.fileModel();
        QTreeView *list = b.VirtualExplorerEasyListview1();
        // The model fills in the background, so the rows are waited for before selecting. Two of
        // the three files are expected: the extension matches in any letter case, and `c.txt` is
        // left out.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m->rowCount(list->rootIndex()) == 2; }));
        list->selectAll();
        b.ok()->Click();
        EXPECT_TRUE(chose);
        EXPECT_TRUE(b.isHidden());
        // The order of the selection is not part of the check. The sort is case-sensitive, so
        // `B.XML` comes before `a.xml`.
        chosen.sort();
        EXPECT_EQ(chosen, (QStringList{d.filePath("B.XML"), d.filePath("a.xml")}));

        // A file appearing on disk shows up in the list.
        writeBytes(d.filePath(QStringLiteral("d.xml")), "<x/>");
        EXPECT_TRUE(QTest::qWaitFor([&] { return m->rowCount(list->rootIndex()) == 3; }, 8000));
    }
    // Read only after the browser has been destroyed, so saving on choosing or on closing would
    // both satisfy this.
    QStringList saved;
    ASSERT_TRUE(TXMLToList::XMLToList(saved, iniPath + QStringLiteral("LastPath.xml")));
    EXPECT_EQ(saved, last);

    // A remembered folder that is gone leaves the browser at the default one.
    ASSERT_TRUE(TListToXML(QStringList{QStringLiteral("LastPath=") + dir.path() + QStringLiteral("/gone")})
                    .SaveToFile(iniPath + QStringLiteral("LastPath.xml")));
    TFileBrowser b2;
    b2.setPathINI(iniPath);
    b2.show();
    EXPECT_EQ(b2.currentFolder(), QDir::homePath());
}

// The folder the browser opens in is in view in the tree, though the tree
// reads its folders in the background and gets its size after.
TEST(FileBrowser, TheOpenFolderIsInViewInTheTree) {
    QTemporaryDir dir, ini;
    QDir d(dir.path());
    for (int i = 0; i < 80; ++i)
        ASSERT_TRUE(d.mkpath(QStringLiteral("klient-%1").arg(i, 2, 10, QLatin1Char('0'))));
    const QString deep = d.filePath(QStringLiteral("klient-71"));
    const QString iniPath = ini.path() + QLatin1Char('/');
    ASSERT_TRUE(TListToXML(QStringList{QStringLiteral("LastPath=") + deep})
                    .SaveToFile(iniPath + QStringLiteral("LastPath.xml")));
    TFileBrowser b;
    b.setPathINI(iniPath);
    // The window is kept low so that the 80 folders cannot all fit, and `klient-71` is visible
    // only if the tree scrolls to it.
    b.resize(700, 350);
    b.show();
    QTreeView *tree = b.VirtualExplorerTreeview1();
    auto inView = [&] {
        const QModelIndex current = tree->currentIndex();
        // The current node must be the remembered folder and its whole row must lie inside the
        // viewport; a row cut off at the edge does not count.
        return current.isValid() && b.dirModel()->filePath(current) == deep &&
               tree->viewport()->rect().contains(tree->visualRect(current));
    };
    EXPECT_TRUE(QTest::qWaitFor(inView, 5000));
    // Folders that arrive later above it (read in batches, or made meanwhile)
    // do not push it out of view.
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(d.mkpath(QStringLiteral("biuro-%1").arg(i, 2, 10, QLatin1Char('0'))));
    const QModelIndex parent = b.dirModel()->index(dir.path());
    // 80 folders from the start plus the 60 new ones.
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.dirModel()->rowCount(parent) == 140; }, 8000));
    EXPECT_TRUE(QTest::qWaitFor(inView, 2000));
    // The user's own scroll is not taken back.
    QTest::qWait(200);
    tree->verticalScrollBar()->setValue(0);
    // One wheel notch upwards, sent as real input: setting the scroll bar from code alone does not
    // come from the user. The bar is already at the top, so the notch itself moves nothing.
    QWheelEvent wheel(QPointF(5, 5), tree->viewport()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(tree->viewport(), &wheel);
    tree->verticalScrollBar()->setValue(0);
    // A change of size is an occasion to scroll back to the open folder; after the user's scroll
    // the bar must stay at 0.
    b.resize(700, 400);
    QTest::qWait(50);
    EXPECT_EQ(tree->verticalScrollBar()->value(), 0);
}

// Getting to a folder without clicking through the tree: a typed or pasted
// path, the home folder, the folders last used, the drives; the list starts
// with nothing chosen and speaks Polish.
TEST(FileBrowser, PathFieldShortcutsAndAFreshStart) {
    QTemporaryDir dir, ini;
    QDir d(dir.path());
    ASSERT_TRUE(d.mkpath(QStringLiteral("styczeń/.ukryty")));
    ASSERT_TRUE(d.mkpath(QStringLiteral("styczeń/korekty")));
    const QString jan = d.filePath(QStringLiteral("styczeń"));
    writeBytes(jan + QStringLiteral("/a.xml"), "<x/>");
    // One byte longer than `a.xml`, whose four bytes are what the size column is checked against
    // below.
    writeBytes(jan + QStringLiteral("/b.xml"), "<xy/>");
    const QString iniPath = ini.path() + QLatin1Char('/');
    QStringList chosen;
    TFileBrowser b;
    b.setPathINI(iniPath);
    b.onChoose = [&](const QStringList &paths) { chosen = paths; };
    b.show();
    QTreeView *list = b.VirtualExplorerEasyListview1();
    QFileSystemModel *m = b.fileModel();

    struct Typed {
        QString text;
        bool found;
        QString folder;
    };
    // The order of the cases matters, since a path that is not found leaves the browser where the
    // previous case put it. After `~` opens the home folder, both failing entries must still show
    // home.
    for (const Typed &t : {Typed{jan + QStringLiteral("/"), true, jan},
                           Typed{QLatin1Char('"') + jan + QLatin1Char('"'), true, jan}, // pasted with quotes
                           Typed{QStringLiteral("~"), true, QDir::homePath()},
                           Typed{jan + QStringLiteral("/brak"), false, QDir::homePath()},
                           Typed{QStringLiteral("styczeń"), false, QDir::homePath()}, // not a full path
                           Typed{jan + QStringLiteral("/b.xml"), true, jan}}) {
        b.PathEdit()->setText(t.text);
        QTest::keyClick(b.PathEdit(), Qt::Key_Return);
        EXPECT_EQ(b.currentFolder(), t.folder) << t.text.toStdString();
        // The tool tip carries the notice of a path not found. The last case follows two failures,
        // so it also shows that a success clears the notice.
        EXPECT_EQ(b.PathEdit()->toolTip().isEmpty(), t.found) << t.text.toStdString();
    }
    // A file's path shows its folder with the file chosen.
    EXPECT_EQ(b.selectedPaths(), QStringList{jan + QStringLiteral("/b.xml")});
    EXPECT_EQ(b.PathEdit()->text(), jan);

    // Hidden folders stay out of the tree.
    QFileSystemModel *dirs = b.dirModel();
    // `QFileSystemModel` reads a folder only when asked, and this one has not necessarily been
    // expanded in the tree.
    dirs->fetchMore(dirs->index(jan));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dirs->rowCount(dirs->index(jan)) > 0; }));
    // A further 300 ms for the hidden folder to turn up; the wait is expected to run out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dirs->rowCount(dirs->index(jan)) > 1; }, 300) == false);
    EXPECT_EQ(dirs->index(0, 0, dirs->index(jan)).data().toString(), QStringLiteral("korekty"));

    // Sizes and dates in Polish; the date fits its column. The folder
    // "korekty" is listed too, the hidden one is not.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m->rowCount(list->rootIndex()) == 3; }));
    EXPECT_FALSE(QTest::qWaitFor([&] { return m->rowCount(list->rootIndex()) > 3; }, 300));
    const QModelIndex a = m->index(jan + QStringLiteral("/a.xml"));
    EXPECT_EQ(a.siblingAtColumn(1).data().toString(), QStringLiteral("4 bajty"));
    const QString date = a.siblingAtColumn(3).data().toString();
    // Only the year is looked for, so the check does not depend on the exact date format.
    EXPECT_TRUE(date.contains(QString::number(QDate::currentDate().year()))) << date.toStdString();
    EXPECT_GT(list->columnWidth(3), list->fontMetrics().horizontalAdvance(date));

    // Folders are opened, never chosen.
    list->selectAll();
    b.ok()->Click();
    EXPECT_EQ(chosen.size(), 2);
    // OK has hidden the browser; it is shown again so that the rows have positions to click.
    b.show();
    const QModelIndex korekty = m->index(jan + QStringLiteral("/korekty"));
    ASSERT_TRUE(korekty.isValid());
    const QRect cell = list->visualRect(korekty);
    ASSERT_TRUE(cell.isValid());
    // A double-click as the window system sends it: press, release, double-click, release.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QMouseEvent dbl(QEvent::MouseButtonDblClick, cell.center(), list->viewport()->mapToGlobal(cell.center()),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &dbl);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(b.currentFolder(), jan + QStringLiteral("/korekty"));
    EXPECT_EQ(b.PathEdit()->text(), jan + QStringLiteral("/korekty"));
    b.setSelectedPath(jan);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m->rowCount(list->rootIndex()) == 3; }));
    list->setCurrentIndex(m->index(jan + QStringLiteral("/korekty")));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(b.currentFolder(), jan + QStringLiteral("/korekty"));
    b.cancel()->Click();
    // Opened again: nothing chosen, so "Wybierz" adds nothing twice.
    b.show();
    EXPECT_TRUE(b.selectedPaths().isEmpty());
    // `chosen` still holds the two paths from before, so finding it empty shows that OK called
    // `onChoose` with an empty list.
    b.ok()->Click();
    EXPECT_TRUE(chosen.isEmpty());

    // The folder files came from heads the recent list, kept on disk.
    EXPECT_EQ(b.recentFolders(), QStringList{jan});
    QStringList saved;
    ASSERT_TRUE(TXMLToList::XMLToList(saved, iniPath + QStringLiteral("OstatnieFoldery.xml")));
    EXPECT_EQ(saved, QStringList{QStringLiteral("Folder=") + jan});
    b.show();
    b.btnHome()->Click();
    EXPECT_EQ(b.currentFolder(), QDir::homePath());
    // The menu is never popped up here, so the signal is emitted by hand to have its entries up to
    // date.
    emit b.RecentMenu()->aboutToShow();
    ASSERT_EQ(b.RecentMenu()->actions().size(), 1);
    b.RecentMenu()->actions().first()->trigger();
    EXPECT_EQ(b.currentFolder(), jan);
    bool root = false;
    // Other mounts differ from machine to machine; only the root has to be among them.
    for (const auto &drive : TFileBrowser::mountedDrives())
        root = root || drive.second == QDir::rootPath();
    EXPECT_TRUE(root);
}
