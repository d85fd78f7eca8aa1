/*
 * Drives the company list view through its own widgets and checks the grid, the dialogs asked, the
 * company card, the filter bar and the database behind them. A test usually inserts its companies
 * first, then builds the view, shows it and lets events settle; rows added later reach the grid
 * after a refresh. Deletion runs off the GUI thread, so its results are read after waitIdle. The
 * scripted dialogs collect questions and messages over the whole test. Filter settings live in the
 * home's ini folder, which is new for each test.
 */
#include "CompaniesTestUtil.h"

#include "companies_ui/FiltrFirm.h"
#include "companies_ui/frmFirmyBrow.h"
#include "documents_ui/HTMLViewerIECh.h"
#include "store/QueryModel.h"
#include "widgets/VantelButton.h"
#include "widgets/VantelDBGrid.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

namespace {
// The question names the company, by its full name and NIP.
const QString kAsk =
    QStringLiteral("Usunąć wybraną firmę?\r\n\r\nPrzedsiębiorstwo „Firma” Sp. z o.o.\r\nNIP 1234563218");
// The second question, put after kAsk when the company has documents and none of them was sent.
const QString kAskDocs =
    QStringLiteral("Usunięcie firmy spowoduje usunięcie \r\nzwiązanych z nią dokumentów\r\n"
                   "zarejestrowanych w module \"Wysyłka\"\r\nKontynuować usuwanie ?");
// A message, not a question: one document with a reference number is enough to stop the deletion.
const QString kRefused =
    QStringLiteral("Nie można usunąć wybranej firmy \r\nponieważ są z nią związane dokumenty "
                   "\r\nposiadające numer referencyjny");

// Includes the placeholder at position 0, so the positions match those given to choose().
QStringList items(const QComboBox *c) {
    QStringList list;
    for (int i = 0; i < c->count(); ++i)
        list << c->itemText(i);
    return list;
}
} // namespace

// Rows are identified by their NIP rather than by number, so the checks hold wherever a company
// stands in the grid.
class FirmyBrow : public CompaniesDbTest {
protected:
    // NIPs of the rows the grid shows, in order.
    static QStringList shownNips(const TfrmFirmyBrow &view) {
        QStringList list;
        const TVantelDBGrid *g = view.grdData();
        const int nip = g->IndexOfColumn("F_NIP");
        for (int r = 0; r < g->model()->rowCount(); ++r)
            list << g->model()->index(r, nip).data().toString();
        return list;
    }
    static QString currentNip(const TfrmFirmyBrow &view) {
        const TVantelDBGrid *g = view.grdData();
        // An empty grid has no current row and gives an empty text.
        return g->currentIndex().isValid()
                   ? g->model()->index(g->currentIndex().row(), g->IndexOfColumn("F_NIP")).data().toString()
                   : QString();
    }
    static void select(TfrmFirmyBrow &view, const QString &nip) {
        TVantelDBGrid *g = view.grdData();
        const int column = g->IndexOfColumn("F_NIP");
        for (int r = 0; r < g->model()->rowCount(); ++r)
            if (g->model()->index(r, column).data().toString() == nip)
                g->setCurrentIndex(g->model()->index(r, column));
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(currentNip(view), nip);
    }
    // Until the deletion in hand (run off the GUI thread) is over.
    static void waitIdle(const TfrmFirmyBrow &view) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view.isBusy(); }, 15000));
    }
    static void choose(QComboBox *combo, int position) {
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the signal is sent by hand.
        combo->setCurrentIndex(position);
        emit combo->activated(position);
    }
};

TEST_F(FirmyBrow, DeletionAsksAndRefusesAsTheCompanyDocumentsRequire) {
    // The answers are given in the order of the questions. An answer of no ends the matter, so the
    // second case asks once and the fourth twice, and both keep the company.
    struct Case {
        const char *name;
        int documents; // unsent documents
        bool sent;     // and one sent document
        QList<bool> answers;
        QStringList questions;
        QStringList messages;
        bool deleted;
    } cases[] = {
        {"no documents", 0, false, {true}, {kAsk}, {}, true},
        {"no documents, answered no", 0, false, {false}, {kAsk}, {}, false},
        {"unsent documents", 2, false, {true, true}, {kAsk, kAskDocs}, {}, true},
        {"unsent documents, second answer no", 2, false, {true, false}, {kAsk, kAskDocs}, {}, false},
        {"a sent document", 1, true, {true}, {kAsk}, {kRefused}, false},
    };
    // A bystander with a document and a sale row; the counts at the end show that no deletion
    // reached it.
    const int other = company("Inna", "9999999999");
    saleRow(document(other), 1, "Stays");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int firma = company("Firma", "1234563218", "Przedsiębiorstwo „Firma” Sp. z o.o.");
        for (int i = 0; i < c.documents; ++i) {
            const int doc = document(firma);
            saleRow(doc, 1, "Kowalski");
            purchaseRow(doc, 1, "Nowak");
        }
        // The sent document comes on top of the unsent ones, so the last case has 1 + 1 = 2
        // documents.
        if (c.sent)
            document(firma, "a1b2c3d4e5f6");
        // The dialogs object is shared by the cases, so what the previous one collected must go
        // before the lists are compared.
        dialogs.questions.clear();
        dialogs.messages.clear();
        dialogs.answers = c.answers;

        // A new view for each case reads the company just inserted.
        TfrmFirmyBrow view(paths, dm);
        view.show();
        settle();
        select(view, "1234563218");
        view.usunWybranaFirme();
        waitIdle(view);
        EXPECT_EQ(dialogs.questions, c.questions);
        EXPECT_EQ(dialogs.messages, c.messages);
        EXPECT_EQ(count("SELECT COUNT(*) FROM JPKFIRMY WHERE ID = ?", {firma}), c.deleted ? 0 : 1);
        // A company that stays must keep its documents: 2 in the fourth case and 1 + 1 in the
        // last.
        EXPECT_EQ(count("SELECT COUNT(*) FROM JPKDOKUMENTY WHERE ID_FIRMA = ?", {firma}),
                  c.deleted ? 0 : c.documents + (c.sent ? 1 : 0));
        EXPECT_EQ(shownNips(view).contains("1234563218"), !c.deleted);
        // The next case inserts the same NIP again, and select() and shownNips() need it to be
        // unique. Plain SQL asks no questions and takes the sent document along too.
        if (!c.deleted)
            exec("DELETE FROM JPKFIRMY WHERE ID = ?", {firma});
    }
    // The cascade took the deleted companies' rows, and nothing else.
    EXPECT_EQ(count("SELECT COUNT(*) FROM JPKDOKUMENTY"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM JPK_SPRZEDAZWIERSZE"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM JPK_ZAKUPWIERSZE"), 0);
    // The header row of the bystander's document; those of the deleted ones went with them.
    EXPECT_EQ(count("SELECT COUNT(*) FROM JPK_NAGLOWKI"), 1);
}

TEST_F(FirmyBrow, ButtonMenuAndBinDeleteTheSelectedCompanyOnly) {
    const int a = company("Alfa", "1111111111");
    // Quotes, an ampersand, a percent sign and an apostrophe in the NIP would upset a statement
    // pasted together from text.
    const int b = company("Beta \"B\" & 'C' 100%", "22'22");
    const int c = company("Gamma", "3333333333");
    TfrmFirmyBrow view(paths, dm);
    view.show();
    settle();
    dialogs.defaultAnswer = true;

    // The middle row, so that deleting the first or the last one by mistake would show.
    select(view, "22'22");
    view.ImageKoszDragDrop(view.ImageKosz()); // not the grid: ignored
    EXPECT_TRUE(dialogs.questions.isEmpty());
    view.ImageKoszDragDrop(view.grdData());
    waitIdle(view);
    EXPECT_EQ(count("SELECT COUNT(*) FROM JPKFIRMY WHERE ID = ?", {b}), 0);

    select(view, "1111111111");
    emit view.btnRemove()->OnClick();
    waitIdle(view);
    EXPECT_EQ(count("SELECT COUNT(*) FROM JPKFIRMY WHERE ID = ?", {a}), 0);

    select(view, "3333333333");
    view.Usuwszystko2()->trigger();
    waitIdle(view);
    EXPECT_EQ(count("SELECT COUNT(*) FROM JPKFIRMY WHERE ID = ?", {c}), 0);
    // One question for each of the three deletions, as none of the companies has documents; the
    // drop from the wrong source asked nothing.
    EXPECT_EQ(dialogs.questions.size(), 3);

    // Nothing left: list and card hidden, the button does nothing.
    EXPECT_TRUE(view.pnlGrid()->isHidden());
    EXPECT_TRUE(view.PanelParser()->isHidden());
    // The bin's panel stays visible even with nothing to drop on it.
    EXPECT_FALSE(view.PanelKosz()->isHidden());
    emit view.btnRemove()->OnClick();
    EXPECT_EQ(dialogs.questions.size(), 3);
}

TEST_F(FirmyBrow, KeepsTheSelectedCompanyWhenTheSharedListIsReRead) {
    company("Alfa", "1111111111");
    company("Beta", "2222222222");
    TfrmFirmyBrow view(paths, dm);
    view.show();
    settle();
    select(view, "2222222222");
    company("Aaa", "0000000000");
    // Re-reads the list held by the data module, not by the view, as another user of that list
    // might do. The view must pick up the third company and still have Beta current, wherever its
    // row now is.
    dm.ViewJPKFirmy()->refresh();
    EXPECT_EQ(shownNips(view).size(), 3);
    EXPECT_EQ(currentNip(view), "2222222222");
}

TEST_F(FirmyBrow, CardShowsTheSelectedCompany) {
    const int withDocs = company("O'Neil", "5260001246", "Firma O'Neil & \"Syn\" Sp. z o.o.");
    // company() gives the office 1; this one is replaced by an office that is not known.
    exec("UPDATE JPKFIRMY SET ID_US = 500, REGON = '012345678', EMAIL = 'biuro@oneil.pl' WHERE ID = ?",
         {withDocs});
    document(withDocs);
    company("Żabka", "7770001122", "Żółta Żabka");
    TfrmFirmyBrow view(paths, dm);
    view.show();
    settle();
    QTextBrowser *page = view.HTMLViewerIECh()->WebBrowser1();

    select(view, "5260001246");
    // The plain text is what remains after the page is read as HTML, so a name with & and quotes
    // comes back whole only if it was written properly into the page.
    QString text = page->toPlainText();
    EXPECT_TRUE(text.contains("Firma O'Neil & \"Syn\" Sp. z o.o.")) << text.toStdString();
    EXPECT_TRUE(text.contains("012345678"));
    EXPECT_TRUE(text.contains("biuro@oneil.pl"));
    EXPECT_FALSE(text.contains("5000")); // the unknown office is left out
    // A company without documents has its card too.
    select(view, "7770001122");
    text = page->toPlainText();
    EXPECT_TRUE(text.contains("Żółta Żabka")) << text.toStdString();
    EXPECT_TRUE(text.contains("7770001122"));
}

TEST_F(FirmyBrow, ComboBoxesListOnlyCompaniesWithDocuments) {
    // Entered before Alfa but listed after it below, which shows that the names are sorted.
    const int a = company("Zeta", "5555555555");
    document(a);
    const int b = company("Alfa", "4444444444");
    document(b);
    // A second document must not give the company a second entry.
    document(b);
    company("Bez dokumentów", "6666666666");

    TfrmFirmyBrow view(paths, dm);
    view.show();
    settle();
    // The grid shows the three companies, also the one without documents that the combo boxes
    // leave out.
    EXPECT_EQ(shownNips(view).size(), 3);
    EXPECT_EQ(items(view.FiltrFirm()->cbFiltrFirmy()), (QStringList{"Firma", "Alfa", "Zeta"}));
    EXPECT_EQ(items(view.FiltrFirm()->cbFiltrNIP()), (QStringList{"NIP", "4444444444", "5555555555"}));
    // At first nothing is chosen, not even the placeholder at position 0.
    EXPECT_EQ(view.FiltrFirm()->cbFiltrFirmy()->currentIndex(), -1);
    EXPECT_FALSE(view.pnlGrid()->isHidden());
    EXPECT_FALSE(view.PanelParser()->isHidden());
}

TEST_F(FirmyBrow, FilterPicksTheChosenCompanyOrNipAndFramesTheBar) {
    // Two companies share a short name, so the text of the entry cannot tell which one was chosen.
    const int first = company("Kowalski", "1010101010", "Jan Kowalski Usługi");
    document(first);
    const int second = company("Kowalski", "2020202020", "Anna Kowalski Handel");
    document(second);
    const int other = company("O'Neil & \"Syn\"", "30'30", "O'Neil");
    document(other);

    TfrmFirmyBrow view(paths, dm);
    view.show();
    settle();
    TFiltrFirm *bar = view.FiltrFirm();
    // An ASSERT, because the positions chosen below rely on this order.
    ASSERT_EQ(items(bar->cbFiltrFirmy()), (QStringList{"Firma", "Kowalski", "Kowalski", "O'Neil & \"Syn\""}));

    bar->cbFiltr()->setChecked(true);
    EXPECT_TRUE(bar->Framed());
    // The frame takes 1 pixel at each side and 2 above and below: in a bar of 800 by 40 the child
    // gets 798 by 36, starting at 1, 2.
    EXPECT_EQ(bar->BelkaGornaChild()->geometry(), QRect(1, 2, bar->width() - 2, bar->height() - 4));
    EXPECT_EQ(shownNips(view).size(), 3); // both on their placeholders: every company

    choose(bar->cbFiltrFirmy(), 1);
    EXPECT_EQ(shownNips(view), QStringList{"1010101010"});
    choose(bar->cbFiltrFirmy(), 2); // the second entry of the same name is the second company
    EXPECT_EQ(shownNips(view), QStringList{"2020202020"});
    EXPECT_EQ(currentNip(view), "2020202020");

    choose(bar->cbFiltrFirmy(), 0);
    // The name is back on its placeholder, so the NIP alone decides. The entry is found by its
    // text, as the order of the NIPs was not checked.
    choose(bar->cbFiltrNIP(), bar->cbFiltrNIP()->findText("30'30"));
    EXPECT_EQ(shownNips(view), QStringList{"30'30"});
    // Both conditions must hold at once: the first Kowalski has NIP 1010101010, not 30'30.
    choose(bar->cbFiltrFirmy(), 1); // both: no company matches
    EXPECT_TRUE(shownNips(view).isEmpty());
    EXPECT_TRUE(view.pnlGrid()->isHidden());
    EXPECT_TRUE(view.PanelParser()->isHidden());

    // Typed in part, the field left: the one NIP holding the text.
    choose(bar->cbFiltrFirmy(), 0);
    QLineEdit *typed = bar->cbFiltrNIP()->lineEdit();
    ASSERT_NE(typed, nullptr);
    typed->clear();
    // Of the three NIPs only 2020202020 holds this text, so one row is expected.
    typed->insert("2020");
    bar->cbFiltrNIP()->completer()->popup()->hide(); // as a click elsewhere closes it
    // Sent by hand, as when the field loses the focus.
    emit typed->editingFinished();
    EXPECT_EQ(bar->cbFiltrNIP()->currentIndex(), -1); // a part, no entry
    EXPECT_EQ(bar->cbFiltrNIP()->currentText(), "2020");
    EXPECT_EQ(shownNips(view), QStringList{"2020202020"});

    bar->cbFiltr()->setChecked(false);
    EXPECT_FALSE(bar->Framed());
    // Without the frame the child fills the bar except for one pixel row at the bottom: 800 by 39
    // in a bar of 800 by 40.
    EXPECT_EQ(bar->BelkaGornaChild()->geometry(), QRect(0, 0, bar->width(), bar->height() - 1));
    // The typed part is still in the field, but with the box unticked it no longer limits the
    // list.
    EXPECT_EQ(shownNips(view).size(), 3);
    EXPECT_FALSE(view.pnlGrid()->isHidden());
}

// A part of a NIP or a name, typed and confirmed with Enter, filters the
// list to every company holding it, in any letter case, those without
// documents (which the drop-down does not offer) too; the box is ticked by
// the typing. The filter bar's rebuild keeps the part.
TEST_F(FirmyBrow, APartOfANipOrANameFiltersWithEnter) {
    document(company("Ćma Handel", "8480001234", "Ćma Handel Sp. z o.o."));
    document(company("Zakład ĆMA", "1112223330"));
    document(company("Alfa", "5558489999"));
    company("Ćmielów", "7770000001", "Przedsiębiorstwo Ćma-Ćmielów"); // no document
    TfrmFirmyBrow view(paths, dm);
    view.show();
    settle();
    TFiltrFirm *bar = view.FiltrFirm();
    ASSERT_FALSE(bar->cbFiltr()->isChecked());
    // Replaces the whole content of the field and confirms it. For "ćma" the first two letters are
    // inserted and the "a" arrives as a real key, so the typing is noticed. An empty text is only
    // cleared and confirmed.
    auto type = [&](QComboBox *combo, const QString &text) {
        QLineEdit *edit = combo->lineEdit();
        edit->setFocus();
        edit->selectAll();
        edit->del();
        // Typed: keys for the last letter (the test's keys know ASCII only).
        if (!text.isEmpty()) {
            edit->insert(text.chopped(1));
            QTest::keyClicks(edit, text.right(1));
        }
        // Enter goes to the suggestions while they are open, as a real key would.
        QWidget *popup = combo->completer()->popup();
        QTest::keyClick(popup->isVisible() ? popup : static_cast<QWidget *>(edit), Qt::Key_Return);
    };
    type(bar->cbFiltrFirmy(), QStringLiteral("ćma"));
    EXPECT_TRUE(bar->cbFiltr()->isChecked());
    EXPECT_TRUE(bar->Framed());
    // A part is not an entry of the list, so no position is selected although the text stays.
    EXPECT_EQ(bar->cbFiltrFirmy()->currentIndex(), -1);
    EXPECT_EQ(bar->cbFiltrFirmy()->currentText(), QStringLiteral("ćma"));
    // "Ćma Handel" and "Zakład ĆMA" match by their short names in either case. Ćmielów does not
    // hold "ćma" in its short name but does in the full one, so both names are searched. Alfa
    // matches in neither.
    EXPECT_EQ(shownNips(view), (QStringList{"8480001234", "1112223330", "7770000001"}));

    bar->FilterRefresh(); // as when the view is shown again
    EXPECT_EQ(bar->cbFiltrFirmy()->currentText(), QStringLiteral("ćma"));
    EXPECT_EQ(shownNips(view).size(), 3);

    type(bar->cbFiltrFirmy(), QString()); // an empty field: every company
    type(bar->cbFiltrNIP(), QStringLiteral("848"));
    // The part may stand anywhere: 8480001234 begins with 848, and 5558489999 has it after 555.
    EXPECT_EQ(shownNips(view), (QStringList{"8480001234", "5558489999"}));
    // A whole NIP is its entry, as before.
    type(bar->cbFiltrNIP(), QStringLiteral("5558489999"));
    EXPECT_EQ(bar->cbFiltrNIP()->currentText(), QStringLiteral("5558489999"));
    // Above 0 means a real entry: 0 is the placeholder and -1 a typed part.
    EXPECT_GT(bar->cbFiltrNIP()->currentIndex(), 0);
    EXPECT_EQ(shownNips(view), QStringList{"5558489999"});
}

TEST_F(FirmyBrow, FilterSettingsAreSavedExactlyAndRestored) {
    // The exact bytes count, tabs and CRLF line ends included. Positions are kept, not names: 2 is
    // the second company after the placeholder, and -1 is the NIP box that no one touched.
    const QByteArray kSaved("<Filtr>\r\n"
                            "\t<cbFiltr Value=\"1\"/>\r\n"
                            "\t<cbFiltrFirmy Value=\"2\"/>\r\n"
                            "\t<cbFiltrNIP Value=\"-1\"/>\r\n"
                            "</Filtr>\r\n");
    // A file that cannot be opened gives empty bytes, which never equal kSaved, so a missing file
    // fails the comparison.
    auto readAll = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const int a = company("Alfa", "4444444444");
    document(a);
    const int b = company("Beta", "5555555555");
    document(b);
    const QString file = home.file("ini/FiltryF.xml");
    {
        TfrmFirmyBrow view(paths, dm);
        view.show();
        settle();
        // Position 2 is Beta here: placeholder, Alfa, Beta.
        choose(view.FiltrFirm()->cbFiltrFirmy(), 2);
        view.FiltrFirm()->cbFiltr()->setChecked(true);
        EXPECT_EQ(readAll(file), kSaved); // kept at once
        // Deleted so that the check after the block can pass only if the file is written again
        // when the view is destroyed.
        QFile::remove(file);
    }
    EXPECT_EQ(readAll(file), kSaved); // and when the bar goes

    // A new company sorts first: the kept position now names another one.
    const int c = company("Aaa", "3333333333");
    // Without a document the new company would not enter the combo box and the positions would not
    // shift.
    document(c);
    TfrmFirmyBrow view(paths, dm);
    view.show();
    settle();
    EXPECT_TRUE(view.FiltrFirm()->cbFiltr()->isChecked());
    EXPECT_TRUE(view.FiltrFirm()->Framed());
    EXPECT_EQ(view.FiltrFirm()->cbFiltrFirmy()->currentIndex(), 2);
    // The list is now placeholder, Aaa, Alfa, Beta, so the saved 2 names Alfa where it named Beta
    // before.
    EXPECT_EQ(view.FiltrFirm()->cbFiltrFirmy()->currentText(), "Alfa");
    EXPECT_EQ(view.FiltrFirm()->cbFiltrNIP()->currentIndex(), -1);
}

TEST_F(FirmyBrow, BrokenSettingsFileLeavesTheFilterOff) {
    const int a = company("Alfa", "4444444444");
    document(a);
    QFile f(home.file("ini/FiltryF.xml"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The closing tag is missing, so the error comes after the ticked box has already been read.
    // The settings must not be applied by halves: the box stays unticked and the list unfiltered.
    f.write("<Filtr><cbFiltr Value=\"1\"/>");
    f.close();
    TfrmFirmyBrow view(paths, dm);
    view.show();
    settle();
    EXPECT_FALSE(view.FiltrFirm()->cbFiltr()->isChecked());
    EXPECT_EQ(view.FiltrFirm()->cbFiltrFirmy()->currentIndex(), -1);
    EXPECT_EQ(view.grdData()->model()->rowCount(), 1);
}

TEST_F(FirmyBrow, OnlyTheNipTitleSortsAndColumnsShareTheWidth) {
    // The full names run in another order than the NIPs: by name the grid would start with
    // 2222222222, by NIP with 1111111111, so a sort by the wrong column shows.
    company("B", "2222222222", "Aaa");
    company("A", "1111111111", "Bbb");
    company("C", "3333333333", "Ccc");
    TfrmFirmyBrow view(paths, dm);
    view.resize(1000, 600);
    view.show();
    settle();
    TVantelDBGrid *g = view.grdData();
    const int nip = g->IndexOfColumn("F_NIP");
    const int nazwa = g->IndexOfColumn("F_NAZWA_PEL");
    EXPECT_EQ(g->model()->headerData(nip, Qt::Horizontal).toString(), "NIP");
    EXPECT_EQ(g->model()->headerData(nazwa, Qt::Horizontal).toString(), "NAZWA");
    // visualIndex is the place on the screen, which may differ from the column number in the
    // model.
    EXPECT_LT(g->horizontalHeader()->visualIndex(nip), g->horizontalHeader()->visualIndex(nazwa));
    for (int c = 0; c < g->model()->columnCount(); ++c)
        EXPECT_EQ(g->isColumnHidden(c), c != nip && c != nazwa) << c;

    // A click on the name title must leave the list unsorted. On the NIP title the first click
    // sorts upwards and the second downwards.
    g->TitleClick(nazwa);
    EXPECT_TRUE(g->SortedFields().isEmpty());
    g->TitleClick(nip);
    EXPECT_EQ(shownNips(view), (QStringList{"1111111111", "2222222222", "3333333333"}));
    g->TitleClick(nip);
    EXPECT_EQ(shownNips(view), (QStringList{"3333333333", "2222222222", "1111111111"}));

    const int w = view.pnlGrid()->width() - 33; // three rows: room for the scroll bar
    // Both widths are cut down to whole pixels: of 867 the NIP gets 130 (from 130.05) and the name
    // 736 (from 736.95), which leaves one pixel over.
    EXPECT_EQ(g->columnWidth(nip), int(w * 0.15));
    EXPECT_EQ(g->columnWidth(nazwa), int(w * 0.85));
}
