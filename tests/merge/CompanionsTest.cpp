// The merge view's companions: the city and name choice, the document list
// window and the file browser.

#include "MergeTestSupport.h"

#include "common/TestHome.h"

#include "documents/HTMLViewerIECh.h"
#include "jpkxml/ListToXML.h"
#include "jpkxml/XMLToList.h"
#include "merge/FileBrowser.h"
#include "merge/NameCityParam.h"
#include "merge/ShowDocList.h"
#include "merge/StringGrid.h"
#include "shell/ScriptedDialogs.h"
#include "widgets/VantelButton.h"

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace mergetest;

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
        f.resize(bytes);
        return f.fileName();
    };
    const QString small = sized("20mb.xml", 20000000);
    const QString large = sized("25mb.xml", 25000000);
    EXPECT_DOUBLE_EQ(TShowDocList::DataSizeMB(small, 0.3), 6.0);
    EXPECT_DOUBLE_EQ(TShowDocList::DataSizeMB(large, 0.3), 7.5);
    EXPECT_DOUBLE_EQ(TShowDocList::DataSizeMB(dir.filePath(QStringLiteral("none.xml")), 1.0), -0.000001);

    TScriptedDialogs dialogs;
    TDialogsScope scope(&dialogs);
    TShowDocList list;
    EXPECT_FALSE(list.PokazListeDokumentow(small, QString(), 0, 0.3));
    EXPECT_FALSE(
        list.PokazListeDokumentow(large, QStringLiteral("x.xsl"), 12, 0.3, TShowDocList::Source::SaleRows));
    EXPECT_EQ(dialogs.messages,
              (QStringList{
                  QStringLiteral("Brak dokumentów do wyświetlenia"),
                  QStringLiteral("Uwaga!\r\nPlik JPK jest zbyt duży do generacji podglądu\r\nRozmiar danych "
                                 "do wyświetlenia : 7.500000 MB \r\nLiczba dokumentów do pokazania: 12")}));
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
    EXPECT_EQ(head, QByteArray("\xEF\xBB\xBF"));
    EXPECT_EQ(title, jpk);
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_FALSE(QFile::exists(html));
    EXPECT_TRUE(list.HTMLFileName.isEmpty());

    // No style sheet: the raw XML.
    ASSERT_TRUE(list.PokazListeDokumentow(jpk, QString(), 1, 1.0));
    EXPECT_TRUE(html.isEmpty());
    EXPECT_TRUE(shown.contains(QStringLiteral("<LpSprzedazy>3</LpSprzedazy>")));
}

TEST(FileBrowser, ListsJpkFilesOfTheLastFolderAndRemembersIt) {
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
        b.setPathINI(iniPath);
        b.onChoose = [&](const QStringList &paths) {
            chosen = paths;
            chose = true;
        };
        b.show();
        EXPECT_EQ(b.currentFolder(), dir.path());
        QFileSystemModel *m = b.fileModel();
        QTreeView *list = b.VirtualExplorerEasyListview1();
        ASSERT_TRUE(waitFor([&] { return m->rowCount(list->rootIndex()) == 2; }));
        list->selectAll();
        b.ok()->Click();
        EXPECT_TRUE(chose);
        EXPECT_TRUE(b.isHidden());
        chosen.sort();
        EXPECT_EQ(chosen, (QStringList{d.filePath("B.XML"), d.filePath("a.xml")}));

        // A file appearing on disk shows up in the list.
        writeBytes(d.filePath(QStringLiteral("d.xml")), "<x/>");
        EXPECT_TRUE(waitFor([&] { return m->rowCount(list->rootIndex()) == 3; }, 8000));
    }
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
