// The group tree: what may go into a group, how states travel up, and the
// file the tree survives in between runs.

#include "MergeTestSupport.h"

#include "merge/GroupTreeModel.h"
#include "merge/JpkGroupKey.h"
#include "merge/TreeViewToXML.h"
#include "merge/XMLToTreeView.h"

#include <QBrush>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mergetest;

namespace {
QStringList topTexts(const TGroupTreeModel &m) {
    QStringList t;
    for (int i = 0; i < m.rowCount(); ++i)
        t << m.item(i)->text();
    return t;
}
} // namespace

TEST(GroupTree, AddingTakesJpkNamesOnceEachGroup) {
    TGroupTreeModel m;
    bool added = false;
    QStandardItem *g1 = m.AddFileToNode(nullptr, QStringLiteral("/d/a.xml"), &added);
    ASSERT_NE(g1, nullptr);
    EXPECT_TRUE(added);
    EXPECT_EQ(g1->text(), QStringLiteral("Grupa JPK"));
    // The same path again, through the group or through one of its files.
    EXPECT_EQ(m.AddFileToNode(g1, QStringLiteral("/d/a.xml"), &added), g1);
    EXPECT_FALSE(added);
    EXPECT_EQ(m.AddFileToNode(g1->child(0), QStringLiteral("/d/a.xml"), &added), g1);
    EXPECT_FALSE(added);
    // Letter case of the extension does not matter; other names are refused.
    m.AddFileToNode(g1->child(0), QStringLiteral("/d/b.Xml"), &added);
    EXPECT_TRUE(added);
    EXPECT_EQ(m.AddFileToNode(g1, QStringLiteral("/d/c.txt"), &added), nullptr);
    EXPECT_FALSE(added);
    EXPECT_EQ(m.AddFileToNode(g1, QStringLiteral("/d/folder"), &added), nullptr);
    EXPECT_EQ(TGroupTreeModel::filesOf(g1), (QStringList{"/d/a.xml", "/d/b.Xml"}));
    // Another group takes the same file.
    QStandardItem *g2 = m.AddGroup();
    m.AddFileToNode(g2, QStringLiteral("/d/a.xml"), &added);
    EXPECT_TRUE(added);
    EXPECT_EQ(m.rowCount(), 2);
    // Pictures: groups 0, files 4 while not checked.
    EXPECT_EQ(g1->data(TGroupTreeModel::ImageIndexRole).toInt(), 0);
    EXPECT_EQ(g1->child(1)->data(TGroupTreeModel::ImageIndexRole).toInt(), 4);
}

TEST(GroupTree, FolderDropGivesItsOwnJpkFilesOnly) {
    QTemporaryDir dir;
    QDir d(dir.path());
    d.mkpath(QStringLiteral("sub"));
    for (const char *name : {"a.xml", "B.XML", "c.Xml", "notes.txt", "sub/deep.xml"})
        writeBytes(d.filePath(QLatin1String(name)), "<x/>");
    const QStringList out =
        TGroupTreeModel::ExpandDroppedPaths({dir.path() + QLatin1Char('/'), "/elsewhere/z.xml"});
    QStringList names;
    for (const QString &p : out)
        names << QFileInfo(p).fileName();
    EXPECT_EQ(names, (QStringList{"B.XML", "a.xml", "c.Xml", "z.xml"}));
}

TEST(GroupTree, StateGoesUpAndMissingFilesLookGrey) {
    TGroupTreeModel m;
    QStandardItem *g = m.AddFileToNode(nullptr, QStringLiteral("/d/a.xml"));
    m.AddFileToNode(g, QStringLiteral("/d/b.xml"));
    QStandardItem *a = g->child(0);
    QStandardItem *b = g->child(1);
    m.setState(a, TGroupTreeModel::nsCorrect);
    EXPECT_EQ(a->data(TGroupTreeModel::ImageIndexRole).toInt(), 5);
    EXPECT_EQ(TGroupTreeModel::state(g), TGroupTreeModel::nsNotChecked);
    m.setState(b, TGroupTreeModel::nsMissing);
    EXPECT_EQ(b->data(TGroupTreeModel::ImageIndexRole).toInt(), 7);
    EXPECT_EQ(TGroupTreeModel::state(g), TGroupTreeModel::nsIncorrect);
    EXPECT_EQ(g->data(TGroupTreeModel::ImageIndexRole).toInt(), 2);

    const QModelIndex bi = b->index();
    EXPECT_TRUE(m.data(bi, Qt::FontRole).value<QFont>().italic());
    EXPECT_EQ(m.data(bi, Qt::ForegroundRole).value<QBrush>().color(), QColor(128, 128, 128));
    const QModelIndex ai = a->index();
    EXPECT_FALSE(m.data(ai, Qt::FontRole).value<QFont>().italic());
    EXPECT_EQ(m.data(ai, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::black));

    m.setState(b, TGroupTreeModel::nsCorrect);
    EXPECT_EQ(TGroupTreeModel::state(g), TGroupTreeModel::nsNotChecked);

    // A group found correct (headers too) keeps its picture when one of its
    // files is clicked and checked again with the same verdict.
    m.setState(g, TGroupTreeModel::nsCorrect);
    m.setState(a, TGroupTreeModel::nsCorrect);
    EXPECT_EQ(TGroupTreeModel::state(g), TGroupTreeModel::nsCorrect);
    // A file that changed on disk since makes the group's verdict stale.
    m.setState(a, TGroupTreeModel::nsIncorrect);
    EXPECT_EQ(TGroupTreeModel::state(g), TGroupTreeModel::nsIncorrect);
}

// Groups can be told apart: a group takes a new name (saved with the tree,
// see below); an empty name is refused; files keep their paths.
TEST(GroupTree, GroupsCanBeRenamedFilesCannot) {
    TGroupTreeModel m;
    QStandardItem *g = m.AddFileToNode(nullptr, QStringLiteral("/d/a.xml"));
    const QModelIndex gi = g->index(), fi = g->child(0)->index();
    EXPECT_TRUE(m.flags(gi) & Qt::ItemIsEditable);
    EXPECT_FALSE(m.flags(fi) & Qt::ItemIsEditable);
    EXPECT_TRUE(m.setData(gi, QStringLiteral("  Kowalski,\n marzec ")));
    EXPECT_EQ(g->text(), QStringLiteral("Kowalski, marzec"));
    EXPECT_FALSE(m.setData(gi, QStringLiteral("   ")));
    EXPECT_EQ(g->text(), QStringLiteral("Kowalski, marzec"));
}

// The file keeps its format (the empty first "Group" included), but that
// mark is no group: a restart brings back exactly the user's groups, names
// and empty groups too.
TEST(GroupTree, FileRoundTripWithTheEmptyFirstGroup) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("grupy.xml"));
    TGroupTreeModel m;
    QStandardItem *g = m.AddFileToNode(nullptr, QStringLiteral("/dane/styczeń & luty.xml"));
    m.AddFileToNode(g, QStringLiteral("/dane/b.xml"));
    g->setText(QStringLiteral("Firma \"Alfa\" — 2026-03, JPK_V7M"));
    m.AddGroup(QStringLiteral("Pusta grupa"));
    ASSERT_TRUE(TTreeViewToXML(&m).SaveToFile(file));
    EXPECT_EQ(readBytes(file), QByteArray("<TreeView>\r\n"
                                          "<Group Value=\"Grupa JPK\"/>\r\n"
                                          "<Group Value=\"Firma &quot;Alfa&quot; — 2026-03, JPK_V7M\">\r\n"
                                          "\t<Item Value=\"/dane/styczeń &amp; luty.xml\"/>\r\n"
                                          "\t<Item Value=\"/dane/b.xml\"/>\r\n"
                                          "</Group>\r\n"
                                          "\t<Item Value=\"Pusta grupa\"/>\r\n"
                                          "</TreeView>"));

    // Every restart reads and writes the file again: no empty group comes
    // and no group goes.
    for (int restart = 1; restart <= 3; ++restart) {
        TGroupTreeModel back;
        back.AddGroup(QStringLiteral("was here"));
        ASSERT_TRUE(TXMLToTreeView().XMLToTree(&back, file));
        ASSERT_EQ(topTexts(back), (QStringList{"Firma \"Alfa\" — 2026-03, JPK_V7M", "Pusta grupa"}))
            << restart;
        EXPECT_EQ(TGroupTreeModel::filesOf(back.item(0)),
                  (QStringList{"/dane/styczeń & luty.xml", "/dane/b.xml"}));
        EXPECT_EQ(back.item(0)->child(0)->data(TGroupTreeModel::ImageIndexRole).toInt(), 4);
        EXPECT_EQ(back.item(1)->rowCount(), 0);
        ASSERT_TRUE(TTreeViewToXML(&back).SaveToFile(file));
    }

    // A first group without files is written as an Item, without the mark.
    TGroupTreeModel empty;
    empty.AddGroup();
    empty.AddFileToNode(empty.AddGroup(QStringLiteral("B")), QStringLiteral("/d/x.xml"));
    ASSERT_TRUE(TTreeViewToXML(&empty).SaveToFile(file));
    EXPECT_TRUE(
        readBytes(file).startsWith("<TreeView>\r\n\t<Item Value=\"Grupa JPK\"/>\r\n<Group Value=\"B\">"));
    TGroupTreeModel again;
    ASSERT_TRUE(TXMLToTreeView().XMLToTree(&again, file));
    EXPECT_EQ(topTexts(again), (QStringList{"Grupa JPK", "B"}));
}

TEST(GroupTree, BrokenFileLeavesTheTreeAlone) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("grupy.xml"));
    writeBytes(file, "<TreeView><Group Value=\"x\">");
    TGroupTreeModel m;
    m.AddGroup(QStringLiteral("keep"));
    EXPECT_FALSE(TXMLToTreeView().XMLToTree(&m, file));
    EXPECT_FALSE(TXMLToTreeView().XMLToTree(&m, dir.filePath(QStringLiteral("none.xml"))));
    EXPECT_EQ(topTexts(m), QStringList{"keep"});
}

// The tree is on disk after every change of its groups, files or names, so a
// crash loses nothing; checking (picture states) writes nothing.
TEST(GroupTree, EveryChangeIsSavedAtOnce) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("grupy.xml"));
    TGroupTreeModel m;
    m.saveOnChange(file);
    auto onDisk = [&] {
        QCoreApplication::processEvents();
        TGroupTreeModel back;
        TXMLToTreeView().XMLToTree(&back, file);
        QStringList lines;
        for (int g = 0; g < back.rowCount(); ++g)
            lines << back.item(g)->text() + QLatin1Char(':') +
                         TGroupTreeModel::filesOf(back.item(g)).join(u',');
        return lines;
    };
    QStandardItem *g = m.AddFileToNode(nullptr, QStringLiteral("/d/a.xml"));
    m.AddFileToNode(g, QStringLiteral("/d/b.xml"));
    EXPECT_EQ(onDisk(), (QStringList{"Grupa JPK:/d/a.xml,/d/b.xml"}));
    m.setData(g->index(), QStringLiteral("Kowalski, marzec")); // as the tree's editor renames
    EXPECT_EQ(onDisk(), (QStringList{"Kowalski, marzec:/d/a.xml,/d/b.xml"}));
    m.AddGroup();
    g->removeRow(0);
    EXPECT_EQ(onDisk(), (QStringList{"Kowalski, marzec:/d/b.xml", "Grupa JPK:"}));

    QFile::remove(file);
    m.setState(g->child(0), TGroupTreeModel::nsIncorrect);
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFileInfo::exists(file));
    m.removeRows(0, m.rowCount());
    EXPECT_EQ(onDisk(), QStringList{});
    EXPECT_TRUE(QFileInfo::exists(file));
}

// What puts a file into a group, from its header: the name the group gets,
// a key equal only where the header check's basic fields are, and the
// reason a header fits no group.
TEST(GroupTree, TheHeaderGivesTheGroupsKeyAndName) {
    const QStringList vat3{"KodFormularza=JPK_VAT",
                           "kodSystemowy=JPK_VAT (3)",
                           "wersjaSchemy=1-1",
                           "WariantFormularza=3",
                           "CelZlozenia=0",
                           "DataOd=2018-02-01",
                           "DataDo=2018-02-28",
                           "NIP=5261040828",
                           "PelnaNazwa=Alfa  Sp. z o.o."};
    const QStringList v7{"KodFormularza=JPK_VAT",
                         "kodSystemowy=JPK_V7M (2)",
                         "wersjaSchemy=1-2E",
                         "WariantFormularza=2",
                         "CelZlozenia=2",
                         "Rok=2021",
                         "Miesiac=3",
                         "OsobaFizyczna=",
                         "NIP=5261040828",
                         "ImiePierwsze=Jan",
                         "Nazwisko=Kowalski"};
    auto with = [](QStringList dump, const QString &line) {
        const QString name = line.section(QLatin1Char('='), 0, 0);
        for (QString &l : dump)
            if (l.section(QLatin1Char('='), 0, 0) == name)
                l = line;
        if (!dump.contains(line))
            dump << line;
        return dump;
    };
    struct Case {
        QStringList dump;
        QString name;   // empty: fits no group
        QString reason; // part of the reason
    };
    const QList<Case> cases{
        {vat3, "Alfa Sp. z o.o. — 2018-02, JPK_VAT", {}},
        {with(vat3, "CelZlozenia=2"), "Alfa Sp. z o.o. — 2018-02, JPK_VAT, korekta nr 2", {}},
        {with(vat3, "DataDo=2018-03-31"), "Alfa Sp. z o.o. — 2018-02 – 2018-03, JPK_VAT", {}},
        {v7, "Jan Kowalski — 2021-03, JPK_V7M, korekta", {}},
        {with(vat3, "PelnaNazwa=" + QString(70, QLatin1Char('x'))),
         QString(59, QLatin1Char('x')) + "… — 2018-02, JPK_VAT",
         {}},
        {with(vat3, "NIP="), {}, "brak numeru NIP"},
        {with(vat3, "DataOd=luty"), {}, "nieprawidłowy okres"},
        {with(vat3, "WariantFormularza=9"), {}, "nieznany formularz"},
        {QStringList{"Faktura=1"}, {}, "to nie jest plik JPK"},
    };
    for (const Case &c : cases) {
        const TJpkGroupKey k = TJpkGroupKey::ofHeader(c.dump);
        EXPECT_EQ(k.name, c.name) << c.dump.join(u',').toStdString();
        EXPECT_EQ(k.fits(), !c.name.isEmpty());
        if (!c.reason.isEmpty()) {
            EXPECT_TRUE(k.reason.contains(c.reason)) << k.reason.toStdString();
        }
    }
    // The same client and period share a key whatever differs beside the
    // basic fields; the purpose of the filing or another form does not.
    const QString key = TJpkGroupKey::ofHeader(vat3).key;
    EXPECT_EQ(TJpkGroupKey::ofHeader(with(vat3, "PelnaNazwa=Alfa (nowa nazwa)")).key, key);
    EXPECT_EQ(TJpkGroupKey::ofHeader(with(vat3, "DataOd=2018-02-15")).key, key);
    EXPECT_NE(TJpkGroupKey::ofHeader(with(vat3, "CelZlozenia=1")).key, key);
    EXPECT_NE(TJpkGroupKey::ofHeader(with(vat3, "NIP=7010002137")).key, key);
    QStringList company = v7;
    company.replaceInStrings(QStringLiteral("OsobaFizyczna="), QStringLiteral("OsobaNiefizyczna="));
    EXPECT_NE(TJpkGroupKey::ofHeader(company).key, TJpkGroupKey::ofHeader(v7).key);
}
