// A JPK_V7 group through the merge view, offscreen, its dialogs answered
// by the test: the header's choice, the declaration pane, the place to
// save; nothing goes to the store.

#include "MergeTestSupport.h"

#include "common/TestHome.h"
#include "forms/DeclarationRebuild.h"
#include "forms/V7Fixture.h"
#include "forms/V7TestSupport.h"
#include "jpkxml/XmlValidator.h"
#include "merge/GroupTreeModel.h"
#include "merge_ui/DeclarationDialog.h"
#include "merge_ui/DeclarationModel.h"
#include "merge_ui/DeclarationPane.h"
#include "merge_ui/GroupTreeView.h"
#include "merge_ui/JoinJPK.h"
#include "merge_ui/NameCityParam.h"
#include "merge_ui/StringGrid.h"
#include "shell/PathInit.h"
#include "store/dmJPK.h"
#include "uikit/RitchEditMessages.h"
#include "uikit/ScriptedDialogs.h"
#include "widgets/VantelButton.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

using namespace mergetest;

namespace {
// A substring is enough for a match, so a caller can leave out whatever surrounds the message in
// its line. The lines come from the child named RM, which the view must already hold.
bool logHas(const TJoinJPK &v, const QString &text) {
    for (const QString &l : v.findChild<TRitchEditMessages *>(QStringLiteral("RM"))->lines())
        if (l.contains(text))
            return true;
    return false;
}

v7test::File salesFile() {
    v7test::File a;
    a.declaration = true;
    // One plain sale and one marked DI: the mark is what the log line and the preview count as
    // "sprzedaż 1".
    a.sales = {v7test::sale(a, QStringLiteral("FV/1"),
                            {{QStringLiteral("K_19"), QStringLiteral("1000.00")},
                             {QStringLiteral("K_20"), QStringLiteral("230.00")}}),
               v7test::sale(a, QStringLiteral("P/2"),
                            {{QStringLiteral("DI"), QStringLiteral("1")},
                             {QStringLiteral("K_13"), QStringLiteral("10.00")}})};
    // The positions agree with one another: P_37 is 10 + 1000 = 1010 and P_51 is 230 - 120 = 110.
    // P_39 is 120 here and 80 in purchasesFile, which makes the conflict the first test has to
    // settle.
    a.positions = {
        {QStringLiteral("P_13"), QStringLiteral("10")},  {QStringLiteral("P_19"), QStringLiteral("1000")},
        {QStringLiteral("P_20"), QStringLiteral("230")}, {QStringLiteral("P_37"), QStringLiteral("1010")},
        {QStringLiteral("P_38"), QStringLiteral("230")}, {QStringLiteral("P_39"), QStringLiteral("120")},
        {QStringLiteral("P_48"), QStringLiteral("120")}, {QStringLiteral("P_51"), QStringLiteral("110")}};
    return a;
}

v7test::File purchasesFile() {
    v7test::File b;
    // Not the office salesFile ends up with (1471), so joining the two files has to ask which one
    // to keep.
    b.office = QStringLiteral("1435");
    b.declaration = true;
    b.purchases = {v7test::purchase(b, QStringLiteral("Z/1"),
                                    {{QStringLiteral("K_42"), QStringLiteral("100.00")},
                                     {QStringLiteral("K_43"), QStringLiteral("23.00")}})};
    // With no output tax the whole input tax is a surplus: P_48 is 80 + 23 = 103, P_51 is 0, and
    // the 103 appears again in P_53 and P_62.
    b.positions = {
        {QStringLiteral("P_38"), QStringLiteral("0")},   {QStringLiteral("P_39"), QStringLiteral("80")},
        {QStringLiteral("P_42"), QStringLiteral("100")}, {QStringLiteral("P_43"), QStringLiteral("23")},
        {QStringLiteral("P_48"), QStringLiteral("103")}, {QStringLiteral("P_51"), QStringLiteral("0")},
        {QStringLiteral("P_53"), QStringLiteral("103")}, {QStringLiteral("P_62"), QStringLiteral("103")}};
    return b;
}
} // namespace

// The order of the members matters: paths is built from home, scope takes the address of dialogs,
// and view is built from paths and dm. Being declared after all of these, view is destroyed before
// them.
class V7View : public ::testing::Test {
protected:
    TestHome home;
    TPathInit paths{home.path()};
    TdmJPK dm; // no database here: the stores are the tests' own
    TScriptedDialogs dialogs;
    TDialogsScope scope{&dialogs};
    QTemporaryDir dir;
    std::unique_ptr<TJoinJPK> view;
    int stores = 0;
    QString storedText; // the work file the store was given

    void SetUp() override {
        view = std::make_unique<TJoinJPK>(paths, dm);
        view->resize(1000, 640);
        view->show();
        view->setRemovalPause(0);
        // Stands in for the real store. It counts the calls and keeps what it was handed, so a
        // test can check both that a file was stored and what was in it.
        view->setStoreDoc([this](const QString &file, std::function<void(qint64, qint64)>) {
            ++stores;
            // The text is read during the call, so later checks do not depend on the work file
            // still being there.
            storedText = v7test::text(file);
            const QString copy = dir.filePath(QStringLiteral("stored.xml"));
            // QFile::copy refuses to overwrite, so a copy left by an earlier call has to go first.
            QFile::remove(copy);
            QFile::copy(file, copy);
            return 7;
        });
    }
    TGroupTreeModel *model() const {
        return child<TGroupTreeView>(view.get(), QStringLiteral("TreeView1"))->groupModel();
    }
    // ASSERT_TRUE needs a function returning void, and when it fails it leaves just this helper;
    // the test's own body goes on.
    void add(const QStringList &files) {
        view->AddFiles(files);
        ASSERT_TRUE(waitIdle(*view));
    }
    // The dialogs come up while this runs, so dialogs.onExec has to be set before the call, and
    // whatever it captures by reference must outlive it.
    void join() {
        view->JoinXML();
        ASSERT_TRUE(waitIdle(*view));
    }
};

// The tax office differs: chosen. P_39 differs: "Scal" is refused until it
// is settled in the pane. The merged file is stored like a JPK_VAT one; the
// group goes and the view offers the send view.
TEST_F(V7View, SettlesTheChoicesAndTheDeclarationThenStoresTheFile) {
    const QString a = v7test::write(salesFile(), dir.filePath(QStringLiteral("sprzedaz.xml")));
    const QString b = v7test::write(purchasesFile(), dir.filePath(QStringLiteral("zakup.xml")));
    // The order counts: the offices, and later the values of P_39, are expected in the order of
    // the files, the sales file first.
    add({a, b});
    ASSERT_EQ(model()->rowCount(), 1);
    // Neither the differing office nor the differing P_39 makes the group wrong; both are left for
    // the dialogs.
    EXPECT_EQ(TGroupTreeModel::state(model()->item(0)), TGroupTreeModel::nsCorrect);
    EXPECT_TRUE(logHas(*view, QStringLiteral("Uwaga: wiersze oznaczone DI: sprzedaż 1, zakup 0")));

    const QString target = dir.filePath(QStringLiteral("stored.xml"));
    // Filled inside the callback and compared after the join, so that the order and number of the
    // questions are checked too.
    QStringList titles, offices, sources;
    int attempts = 0;
    // One callback answers both kinds of dialog and tells them apart by type. It clicks the
    // dialog's own button and hands back the result that click left, so the dialog's checks run as
    // they would for a user.
    dialogs.onExec = [&](QDialog *d) {
        if (auto *p = qobject_cast<TNameCityParam *>(d)) {
            titles << p->Title();
            for (int i = 0; i < p->StringGrid1()->rowCount(); ++i)
                offices << p->StringGrid1()->item(i, 0)->text();
            // Row 1 is 1435, the office of the second file. Taking the row that is not first shows
            // that the choice reaches the merged file.
            p->StringGrid1()->setCurrentCell(1, 0);
            p->ok()->Click();
            return p->result();
        }
        auto *pane = qobject_cast<TDeclarationDialog *>(d);
        if (!pane)
            return int(QDialog::Rejected);
        TDeclarationModel *m = pane->pane()->model();
        EXPECT_TRUE(pane->pane()->writeBox()->isChecked()); // the files carry declarations
        const int p39 = m->rowOf(QStringLiteral("P_39"));
        EXPECT_EQ(m->index(p39, TDeclarationModel::Position).data(TDeclarationModel::MarkRole).toString(),
                  QStringLiteral("conflict"));
        EXPECT_EQ(m->fileValues(p39), (QStringList{QStringLiteral("120"), QStringLiteral("80")}));
        pane->ok()->Click(); // refused: P_39 is open
        ++attempts;
        // 0 is QDialog::Rejected, which is also the result of a dialog not yet closed: the click
        // was not accepted.
        EXPECT_EQ(pane->result(), 0);
        // 80 is the value of the second file, so the source read below has to name zakup.xml.
        m->setData(m->index(p39, TDeclarationModel::Value), QStringLiteral("80"));
        const int p19 = m->rowOf(QStringLiteral("P_19"));
        // Read after P_39 is set, because P_48 follows from it: 80 + 23 = 103.
        sources << m->index(p19, TDeclarationModel::Source).data().toString()
                << m->index(p39, TDeclarationModel::Source).data().toString()
                << m->index(m->rowOf(QStringLiteral("P_48")), TDeclarationModel::Value).data().toString();
        // P_19 differs from b.xml's declaration, which has none: marked.
        EXPECT_EQ(m->index(p19, TDeclarationModel::Value).data(TDeclarationModel::MarkRole).toString(),
                  QStringLiteral("differs"));
        pane->ok()->Click();
        return pane->result();
    };
    join();
    // A single title in the list means that the office was the one header field asked about.
    EXPECT_EQ(titles, QStringList{QStringLiteral("Taliron : Wybierz kod urzędu skarbowego")});
    EXPECT_EQ(offices, (QStringList{QStringLiteral("1471"), QStringLiteral("1435")}));
    // The pane was shown once: the refused click kept it open and did not start the join again.
    EXPECT_EQ(attempts, 1);
    ASSERT_FALSE(dialogs.messages.isEmpty());
    EXPECT_TRUE(
        dialogs.messages.first().startsWith(QStringLiteral("Pliki różnią się w polach podatnika: P_39.")));
    EXPECT_EQ(sources, (QStringList{QStringLiteral("suma K_19 (bez FP)"), QStringLiteral("z pliku zakup.xml"),
                                    QStringLiteral("103")}));

    const QString merged = storedText;
    EXPECT_TRUE(merged.contains(QStringLiteral("<KodUrzedu>1435</KodUrzedu>")));
    EXPECT_TRUE(merged.contains(QStringLiteral("<P_39>80</P_39>")));
    EXPECT_TRUE(merged.contains(QStringLiteral("<P_51>127</P_51>"))); // 230 - (80 + 23)
    // The schema check reads the copy made by the store callback, the same content as storedText.
    TXmlValidator validator(v7test::ownSchemas());
    QString why;
    EXPECT_TRUE(validator.parseXML(target, why)) << why.toStdString();
    EXPECT_EQ(stores, 1);
    EXPECT_TRUE(logHas(*view, QStringLiteral("Plik został przekazany do wysłania")));
    EXPECT_EQ(model()->rowCount(), 0); // the group goes
    ASSERT_FALSE(dialogs.questions.isEmpty());
    EXPECT_TRUE(dialogs.questions.last().contains(QStringLiteral("Czy chcesz przejść do Wysyłki?")));
}

// "Rezygnuj" in the pane leaves everything as it was.
TEST_F(V7View, GivingUpLeavesEverything) {
    const QString a = v7test::write(salesFile(), dir.filePath(QStringLiteral("a.xml")));
    v7test::File second = salesFile();
    // Leaves the declaration to the first file alone. The pane is expected even so, and the office
    // is the same in both files.
    second.declaration = false;
    const QString b = v7test::write(second, dir.filePath(QStringLiteral("b.xml")));
    add({a, b});
    int panes = 0;
    dialogs.onExec = [&](QDialog *d) {
        // Counts the declaration panes and nothing else; whatever dialog comes up is then turned
        // down.
        panes += qobject_cast<TDeclarationDialog *>(d) ? 1 : 0;
        return int(QDialog::Rejected);
    };
    join();
    EXPECT_EQ(panes, 1);
    EXPECT_EQ(model()->rowCount(), 1);
    EXPECT_EQ(stores, 0);
}

// The preview of a JPK_V7 file: its header, its declaration with the
// captions, its register sums with the marked rows.
TEST_F(V7View, PreviewShowsTheHeaderDeclarationAndSums) {
    const QString a = v7test::write(salesFile(), dir.filePath(QStringLiteral("a.xml")));
    add({a});
    auto *browser = child<QWidget>(view.get(), QStringLiteral("HTMLViewerIECh"))->findChild<QTextBrowser *>();
    ASSERT_NE(browser, nullptr);
    auto *tree = child<TGroupTreeView>(view.get(), QStringLiteral("TreeView1"));
    // item(0) is the group and its child(0) the file; making the file current is what brings up
    // its preview.
    tree->selectionModel()->setCurrentIndex(model()->item(0)->child(0)->index(),
                                            QItemSelectionModel::ClearAndSelect);
    // The preview does not have to be there as soon as the row is selected, so the test polls for
    // the taxpayer's name before it reads on.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return browser->toPlainText().contains(QStringLiteral("Firma Testowa")); }));
    ASSERT_TRUE(waitIdle(*view));
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Kod urzędu skarbowego")));
    // Each radio button fills the same browser with another view, so the test waits for idle after
    // a click before it reads the text.
    child<QRadioButton>(view.get(), QStringLiteral("vat7"))->click();
    ASSERT_TRUE(waitIdle(*view));
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Razem podatek należny")))
        << browser->toPlainText().toStdString();
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Nadwyżka z poprzedniej deklaracji")));
    child<QRadioButton>(view.get(), QStringLiteral("Sumy"))->click();
    ASSERT_TRUE(waitIdle(*view));
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Oznaczone DI")));
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("sprzedaż 1, zakup 0")));
    // The 1000.00 of K_19, written the Polish way with a space between thousands and a decimal
    // comma.
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("1 000,00")));
}
