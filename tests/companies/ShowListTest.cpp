/*
 * Checks the sale and purchase list windows on stored documents: which rows they show, in which
 * order and with which totals, and how they answer typing, clicks and resizing. The fixture stores
 * one document with fourteen sale rows, and a test builds a window on its key. The LP number
 * identifies a row, so an expected result is mostly a list of LPs read back from the grid. Filter,
 * sort and navigator act on that same grid, so a change made through one is visible through the
 * others. A sort ends after the click that starts it has returned, so the new order may be read
 * only once isBusy() is false.
 */
#include "CompaniesTestUtil.h"

#include "documents/AddDoc.h"
#include "documents/RegisterModel.h"
#include "documents_ui/HTMLViewerIECh.h"
#include "documents_ui/ShowPurchaseList.h"
#include "documents_ui/ShowSaleList.h"
#include "documents_ui/filtrListDoc.h"
#include "store/QueryModel.h"
#include "uikit/PictureButton.h"
#include "uikit/TitleStrip.h"
#include "widgets/VantelDBGrid.h"
#include "widgets/VantelPanel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextBrowser>

class ShowList : public CompaniesDbTest {
protected:
    // Key of the document that SetUp stores; it has sale rows only, until a test adds purchases.
    int doc = 0;

    void SetUp() override {
        CompaniesDbTest::SetUp();
        doc = document(company("Firma", "1234563218"));
        // Stored out of LP order; names with letters, quotes and percent signs.
        const QStringList names{"Kowalski Jan", "Nowak",     "KOWALSKA Anna",     "Żółkowski",  "Wiśniewski",
                                "O'Kowal",      "Wójcik",    "Kamiński",          "100% Kowal", "Lewandowski",
                                "Zieliński",    "Szymański", "Dąbrowski \"Dąb\"", "Kozłowski"};
        // The name is picked by LP, not by the order of storing: the first row stored is LP 7 and
        // gets names[6]. LP 12 alone has a small net amount, so sums and sorting by amount can be
        // told apart from plain repetition.
        for (int lp : {7, 3, 12, 1, 14, 2, 9, 4, 5, 6, 8, 10, 11, 13})
            saleRow(doc, lp, names[lp - 1], lp == 12 ? "0.10" : "1234.50");
    }

    // Reads the LPs from the grid's model from top to bottom, so both the set of rows and their
    // order are compared. The column name comes from Kind(), because the purchase window is passed
    // here too and numbers its rows in another column.
    static QList<int> shownLps(const TShowSaleList &w) {
        QList<int> list;
        const TVantelDBGrid *g = w.DocsDBGrid();
        const int lp = g->IndexOfColumn(w.Kind().lpColumn);
        for (int r = 0; r < g->model()->rowCount(); ++r)
            list << g->model()->index(r, lp).data().toInt();
        return list;
    }
    // LP of the grid's current row. It is taken by row alone, so it does not matter which column
    // the current cell lies in.
    static int currentLp(const TShowSaleList &w) {
        const TVantelDBGrid *g = w.DocsDBGrid();
        return g->model()->index(g->currentIndex().row(), g->IndexOfColumn(w.Kind().lpColumn)).data().toInt();
    }
    // A title click: the sort runs off the window's thread, the window busy
    // meanwhile; then it has ended.
    static void sortBy(TShowSaleList &w, int column) {
        // isBusy() is checked straight after the click, before the event loop runs again; the wait
        // below then runs that loop until the sort is finished.
        w.DocsDBGrid()->TitleClick(column);
        EXPECT_TRUE(w.isBusy());
        QTRY_VERIFY_WITH_TIMEOUT(!w.isBusy(), 20000);
    }
    // setText() does not emit editingFinished; QLineEdit does that when Enter is pressed or the
    // field loses focus. The signal is therefore emitted by hand, or the filter would not hear of
    // the new text.
    static void typeAndLeave(QLineEdit *edit, const QString &text) {
        edit->setText(text);
        emit edit->editingFinished();
    }
};

TEST_F(ShowList, CopiesTheRowsInLpOrderWithExactAmounts) {
    TShowSaleList w(paths, dm, nullptr, doc);
    EXPECT_TRUE(w.errorText().isEmpty()) << w.errorText().toStdString();
    EXPECT_EQ(shownLps(w), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    const auto *rows = w.FDMemTable1();
    // Records count from 0, so 11 is the row with LP 12.
    const QSqlRecord twelve = rows->record(11);
    EXPECT_EQ(twelve.fieldName(0), "ID_DOKUMENTU");
    // Compared as text: a trip through a floating-point number would give 0.1 and lose the last
    // zero. In the same way an amount without a value has to stay null and not become 0.
    EXPECT_EQ(twelve.value("K_19").toString(), "0.10");
    EXPECT_TRUE(twelve.value("K_10").isNull());

    // The register's columns: number, party, document, dates, amounts.
    const TVantelDBGrid *g = w.DocsDBGrid();
    // Titles are gathered in model order with the hidden columns left out, so a column that is
    // shown by mistake fails the comparison just as a missing one does.
    QStringList titles;
    for (int c = 0; c < g->model()->columnCount(); ++c)
        if (!g->isColumnHidden(c))
            titles << g->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"LP", "NIP KONTRAH.", "NAZWA KONTRAHENTA", "NR DOKUMENTU", "DATA WYST.",
                                   "DATA SPRZED.", "NETTO", "VAT", "BRUTTO"}));
    EXPECT_EQ(g->model()->index(0, g->IndexOfColumn("DATAWYSTAWIENIA")).data().toString(), "2018-03-02");
}

TEST_F(ShowList, FiltersByNameAndLp) {
    TShowSaleList w(paths, dm, nullptr, doc);
    w.show();
    settle();
    TfiltrListDoc *bar = w.filtrListDoc();
    EXPECT_TRUE(bar->SaleMode());
    EXPECT_EQ(bar->NazwaGroup()->title(), "Nazwa Kontrahenta, NIP lub nr dokumentu");

    // Typing with the box unticked changes nothing.
    typeAndLeave(bar->Nazwa(), "kow");
    EXPECT_EQ(shownLps(w).size(), 14);
    // The frame follows the tick box, not the text: "kow" is already in the field here.
    EXPECT_FALSE(bar->Framed());

    // One filter setting and the LPs it must leave. Name and LP have to match together: "kow" with
    // 6 gives row 6, while "kow" with 2 gives nothing, as row 2 does not contain "kow". The LP is
    // compared as a number, so 012 finds 12.
    struct Case {
        const char *name;
        const char *lp;
        QList<int> rows;
    } cases[] = {
        {"kow", "", {1, 3, 4, 6, 9}}, // any letter case, Polish letters, LP order
        {"KOW", "", {1, 3, 4, 6, 9}},
        {"ÓŁKOW", "", {4}},
        {"", "12", {12}},
        {"", "012", {12}},
        {"kow", "6", {6}},
        {"kow", "2", {}},
        {"'", "", {6}}, // an apostrophe is a letter like any other
        {"%", "", {9}}, // and so is a percent sign
        {"\"Dąb\"", "", {13}},
        {"_", "", {}},
        {"pl1007", "", {7}},  // a part of the tax number
        {"fv/12/", "", {12}}, // of the document's number
        {"", "", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
    };
    bar->cbFiltr()->setChecked(true);
    // The two fields are filled one after the other, so the new name briefly meets the LP of the
    // case before. The apostrophe case starts with LP 2 still in place; only the state after both
    // calls is checked.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.lp);
        typeAndLeave(bar->Nazwa(), QString::fromUtf8(c.name));
        typeAndLeave(bar->NrDok(), QString::fromUtf8(c.lp));
        EXPECT_EQ(shownLps(w), c.rows);
        EXPECT_TRUE(bar->Framed());
        // With no row left both the grid and the viewer are hidden, and the next case that finds
        // rows has to bring them back.
        EXPECT_EQ(w.DocsDBGrid()->isHidden(), c.rows.isEmpty());
        EXPECT_EQ(w.HTMLViewerIECh()->isHidden(), c.rows.isEmpty());
        if (!c.rows.isEmpty()) {
            // After filtering, the first row found is the current one. There is no such row in an
            // empty result, hence the condition.
            EXPECT_EQ(currentLp(w), c.rows.first());
        }
    }
    // A ticked filter leaves a margin around the inner bar, 1 pixel left and right and 2 above and
    // below, which takes 2 off the width and 4 off the height. Unticked, the bar fills the whole
    // area again.
    EXPECT_EQ(bar->BelkaGornaChild()->geometry(), QRect(1, 2, bar->width() - 2, bar->height() - 4));

    // Unticking shows every row again and keeps what was typed. The
    // totals line follows the rows shown.
    typeAndLeave(bar->Nazwa(), "kow");
    EXPECT_EQ(shownLps(w).size(), 5);
    // Five rows of 1234.50 make 6172.50 net; with 115.00 VAT, that is 23.00 a row, the gross is
    // 6287.50.
    EXPECT_EQ(w.TotalsLabel()->text(),
              QString::fromUtf8("Wierszy: 5 z 14   Netto: 6 172,50   VAT: 115,00   Brutto: 6 287,50"));
    bar->cbFiltr()->setChecked(false);
    EXPECT_EQ(shownLps(w).size(), 14);
    EXPECT_EQ(bar->Nazwa()->text(), "kow");
    EXPECT_FALSE(bar->Framed());
    // Thirteen rows of 1234.50 are 16 048.50, and the 0.10 of LP 12 makes it 16 048.60.
    EXPECT_TRUE(w.TotalsLabel()->text().startsWith("Wierszy: 14 z 14   Netto: 16 048,60"))
        << w.TotalsLabel()->text().toStdString();
    EXPECT_EQ(bar->BelkaGornaChild()->geometry(), QRect(0, 0, bar->width(), bar->height()));
}

TEST_F(ShowList, LpTakesDigitsOnly) {
    TShowSaleList w(paths, dm, nullptr, doc);
    QLineEdit *lp = w.filtrListDoc()->NrDok();
    // Sent as key presses, since setText() would go past a validator or an input filter. The
    // letter is dropped and the digits around it join up.
    QTest::keyClicks(lp, "1a2");
    EXPECT_EQ(lp->text(), "12");
}

// The columns share the grid panel by their widths, with room for the
// scroll bar once there are two rows; numbers, dates and amounts stay
// whole, the texts give way; the grid keeps its share of a resized window.
TEST_F(ShowList, ColumnsShareTheGridPanelWithRoomForTheScrollBar) {
    TShowSaleList w(paths, dm, nullptr, doc);
    w.show();
    settle();
    TVantelDBGrid *g = w.DocsDBGrid();
    // The visible columns must fit the viewport and may fall short of the panel by the allowance
    // plus 40 pixels at most, so by 75 with an allowance of 35. The name column has to be more
    // than twice as wide as the LP column, as it takes up the spare room.
    auto check = [&](int allowance) {
        int sum = 0;
        for (int c = 0; c < g->model()->columnCount(); ++c) {
            if (g->isColumnHidden(c))
                continue;
            sum += g->columnWidth(c);
            EXPECT_GE(g->columnWidth(c), g->ColumnMinimumWidth(c)) << g->FieldName(c).toStdString();
        }
        EXPECT_LE(sum, g->viewport()->width());
        EXPECT_GE(sum, w.GridPanel()->width() - allowance - 40);
        const int lp = g->columnWidth(g->IndexOfColumn("LPSPRZEDAZY"));
        EXPECT_GT(g->columnWidth(g->IndexOfColumn("NAZWAKONTRAHENTA")), 2 * lp);
    };
    check(35);
    w.filtrListDoc()->cbFiltr()->setChecked(true);
    // One row is left, so there is nothing to scroll and the columns get the scroll bar's room
    // back.
    typeAndLeave(w.filtrListDoc()->NrDok(), "12");
    check(0);
    // Read before the resize, so that the new width is measured against the old share. At 600/898,
    // about 0.668, a 1200 pixel window gives the panel 801 pixels, the fraction being cut off.
    const double share = w.s2Procent();
    EXPECT_NEAR(share, 600.0 / 898, 0.02);
    w.resize(1200, 700);
    settle();
    EXPECT_EQ(w.GridPanel()->width(), int(1200 * share));
    check(0);
}

TEST_F(ShowList, NavigatorMovesThroughTheRowsAndShowsEach) {
    TShowSaleList w(paths, dm, nullptr, doc);
    w.show();
    settle();
    const QTextBrowser *page = w.HTMLViewerIECh()->WebBrowser1();
    // Checks both ends at once: the grid's current row and the page drawn for it. A navigator that
    // moved the grid without redrawing the page would fail on the name or on the document number.
    auto shows = [&](int lp, const QString &name) {
        EXPECT_EQ(currentLp(w), lp);
        const QString text = page->toPlainText();
        EXPECT_TRUE(text.contains(name)) << lp << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("FV/%1/2018").arg(lp))) << lp;
    };
    shows(1, "Kowalski Jan");
    // At the first row there is nothing before it, so the button is disabled; the last row does
    // the same to the next button.
    EXPECT_FALSE(w.DBNavigator(TShowSaleList::nbPrior)->isEnabled());
    w.DBNavigator(TShowSaleList::nbNext)->click();
    shows(2, "Nowak");
    w.DBNavigator(TShowSaleList::nbLast)->click();
    shows(14, "Kozłowski");
    EXPECT_FALSE(w.DBNavigator(TShowSaleList::nbNext)->isEnabled());
    w.DBNavigator(TShowSaleList::nbPrior)->click();
    shows(13, "Dąbrowski \"Dąb\"");
    // Refreshing must not jump back to the first row.
    w.DBNavigator(TShowSaleList::nbRefresh)->click();
    shows(13, "Dąbrowski \"Dąb\"");
    w.DBNavigator(TShowSaleList::nbFirst)->click();
    shows(1, "Kowalski Jan");

    // The amounts are exact: row 12 holds 0.10.
    w.DocsDBGrid()->setCurrentIndex(w.DocsDBGrid()->model()->index(11, 1));
    shows(12, "Szymański");
    EXPECT_TRUE(page->toPlainText().contains("0,10")) << page->toPlainText().toStdString();
}

TEST_F(ShowList, OpensModallyWithTheKeyInTheTitle) {
    const int purchaseOnly = document(company("Zakupy", "9999999999"));
    // Stored as 2 and then 1, so the {1, 2} expected below proves the LP order for purchases as
    // well.
    purchaseRow(purchaseOnly, 2, "Dostawca B");
    purchaseRow(purchaseOnly, 1, "Dostawca A");

    QStringList titles;
    QList<QList<int>> rows;
    // Called for each dialog that would run modally. Titles and rows are copied out while the
    // window is open, and the returned result ends it at once, so the test does not wait for a
    // user.
    dialogs.onExec = [&](QDialog *d) {
        auto *w = qobject_cast<TShowSaleList *>(d);
        titles << w->Caption();
        rows << shownLps(*w);
        EXPECT_EQ(w->windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
        return int(QDialog::Rejected);
    };
    TShowSaleList::ShowDocument(paths, dm, doc);
    TShowPurchaseList::ShowDocument(paths, dm, purchaseOnly);
    // No rows of the kind: the window never opens, the caller's message is given.
    TShowSaleList::ShowDocument(paths, dm, purchaseOnly);
    TShowPurchaseList::ShowDocument(paths, dm, doc);
    // A key that this test has not stored counts as a document without rows.
    TShowSaleList::ShowDocument(paths, dm, 987654);

    EXPECT_EQ(dialogs.executed, (QStringList{"TShowSaleList", "TShowPurchaseList"}));
    EXPECT_EQ(titles,
              (QStringList{"Taliron - Dokumenty Sprzedaży     JPK nr: " + QString::number(doc),
                           "Taliron - Dokumenty Zakupów     JPK nr: " + QString::number(purchaseOnly)}));
    // value() gives an empty list if the second window never opened, so the test fails here and
    // does not stop on a bad index.
    EXPECT_EQ(rows.value(1), (QList<int>{1, 2}));
    EXPECT_EQ(dialogs.messages, (QStringList{"Brak dokumentów sprzedaży do wyświetlenia",
                                             "Brak dokumentów zakupu do wyświetlenia",
                                             "Brak dokumentów sprzedaży do wyświetlenia"}));
}

TEST_F(ShowList, PurchaseWindowFiltersBySupplier) {
    purchaseRow(doc, 1, "Hurtownia Kowalczyk");
    purchaseRow(doc, 2, "Orlen");
    TShowPurchaseList w(paths, dm, nullptr, doc);
    w.show();
    settle();
    TfiltrListDoc *bar = w.filtrListDoc();
    EXPECT_FALSE(bar->SaleMode());
    EXPECT_EQ(bar->NazwaGroup()->title(), "Nazwa Dostawcy, NIP lub nr dokumentu");
    // The filter bar keeps the name of the column it searches, which differs between the two kinds
    // of window.
    EXPECT_EQ(bar->vName, "NAZWADOSTAWCY");
    bar->cbFiltr()->setChecked(true);
    // The document also holds the fixture's sale rows, where this text would match 1, 3, 6 and 9.
    // A single 1 shows that the window reads the purchases.
    typeAndLeave(bar->Nazwa(), "KOWAL");
    EXPECT_EQ(shownLps(w), QList<int>{1});
}

TEST_F(ShowList, RestoreButtonTogglesMaximisedAndCloseCloses) {
    TShowSaleList w(paths, dm, nullptr, doc);
    w.show();
    settle();
    EXPECT_FALSE(w.JvMaximizeButton()->isHidden());
    w.JvMaximizeButton()->click();
    settle();
    EXPECT_TRUE(w.isMaximized());
    // The two buttons stand in for each other: only the one that applies to the present state is
    // shown.
    EXPECT_FALSE(w.JvRestoreButton()->isHidden());
    EXPECT_TRUE(w.JvMaximizeButton()->isHidden());
    w.JvRestoreButton()->click();
    settle();
    EXPECT_FALSE(w.isMaximized());
    // The window is a local variable and is still read after closing, so closing must not delete
    // it.
    w.JvCloseButton()->click();
    settle();
    EXPECT_FALSE(w.isVisible());
}

// A title click sorts the register (Polish order, digits first; a second
// click turns it round, a third gives the LP order back); the row shown
// stays current, and the navigator follows the order shown. The sort runs
// off the window's thread.
TEST_F(ShowList, TitleClicksSortTheRegisterAndTheNavigatorFollows) {
    TShowSaleList w(paths, dm, nullptr, doc);
    w.show();
    settle();
    TVantelDBGrid *g = w.DocsDBGrid();
    const int name = g->IndexOfColumn("NAZWAKONTRAHENTA");
    // LPs by name. Row 9 begins with a digit and comes first; row 3 comes before row 1 although it
    // is in capitals, because letter case does not count; row 4 begins with Ż, which follows Z.
    const QList<int> byName{9, 13, 8, 3, 1, 14, 10, 2, 6, 12, 5, 7, 11, 4};
    g->TitleClick(name);
    // While it sorts the window takes no other order nor filter, and the
    // rows stay as they were.
    EXPECT_TRUE(w.isBusy());
    EXPECT_FALSE(w.filtrListDoc()->isEnabled());
    // This click falls while the first sort is running and must have no effect, which is why
    // SortedFields() below names one column only.
    g->TitleClick(g->IndexOfColumn("BRUTTO"));
    EXPECT_EQ(shownLps(w), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    QTRY_VERIFY_WITH_TIMEOUT(!w.isBusy(), 20000);
    EXPECT_TRUE(w.filtrListDoc()->isEnabled());
    EXPECT_EQ(g->SortedFields(), QStringList{"NAZWAKONTRAHENTA"});
    EXPECT_EQ(shownLps(w), byName);
    // Row 1 stays current though it now stands fifth; the next row in the new order is 14, not 2.
    EXPECT_EQ(currentLp(w), 1);
    w.DBNavigator(TShowSaleList::nbNext)->click();
    EXPECT_EQ(currentLp(w), 14);
    EXPECT_TRUE(w.RowHTML().contains("Kozłowski"));
    w.DBNavigator(TShowSaleList::nbFirst)->click();
    EXPECT_EQ(currentLp(w), 9);
    w.DBNavigator(TShowSaleList::nbLast)->click();
    EXPECT_EQ(currentLp(w), 4);

    sortBy(w, name);
    EXPECT_EQ(shownLps(w), QList<int>(byName.rbegin(), byName.rend()));
    sortBy(w, name);
    EXPECT_EQ(shownLps(w), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));

    // By amount, ties in LP order; the filter keeps the order.
    sortBy(w, g->IndexOfColumn("BRUTTO"));
    // LP 12 has by far the smallest gross amount; the others are equal and keep their LP order.
    EXPECT_EQ(shownLps(w), (QList<int>{12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14}));
    w.filtrListDoc()->cbFiltr()->setChecked(true);
    typeAndLeave(w.filtrListDoc()->Nazwa(), "kow");
    EXPECT_EQ(shownLps(w), (QList<int>{1, 3, 4, 6, 9}));
    sortBy(w, g->IndexOfColumn("BRUTTO"));
    // The second click on this column turns the order round, yet the five amounts are equal, and
    // ties stay in rising LP order in either direction.
    EXPECT_EQ(shownLps(w), (QList<int>{1, 3, 4, 6, 9}));
    sortBy(w, name);
    // The same sequence as byName, with the rows the filter rejects left out.
    EXPECT_EQ(shownLps(w), (QList<int>{9, 3, 1, 6, 4}));
    EXPECT_EQ(w.TotalsLabel()->text(),
              QString::fromUtf8("Wierszy: 5 z 14   Netto: 6 172,50   VAT: 115,00   Brutto: 6 287,50"));
}

// Totals beyond what one sum of the engine holds are still exact.
TEST_F(ShowList, TotalsOfTheLargestAmountsAreExact) {
    const int big = document(company("Duża", "5260250274"));
    // Eleven is the first count that matters: in hundredths the net sum is 9.9e18, above the
    // signed 64-bit limit of about 9.22e18, while ten rows would still fit. A double cannot hold
    // the gross sum either, as near 1e17 it moves in steps of 16.
    for (int lp = 1; lp <= 11; ++lp)
        saleRow(big, lp, "Kontrahent", "9000000000000000.00");
    TShowSaleList w(paths, dm, nullptr, big);
    EXPECT_TRUE(w.errorText().isEmpty()) << w.errorText().toStdString();
    EXPECT_EQ(w.TotalsLabel()->text(),
              QString::fromUtf8("Wierszy: 11 z 11   Netto: 99 000 000 000 000 000,00   "
                                "VAT: 253,00   Brutto: 99 000 000 000 000 253,00"));
}

// A JPK_V7 document's rows lie in tables of their own: the list windows
// count and show them there.
TEST(ShowListV7, TheRowsOfAJpkV7DocumentAreShown) {
    TestHome home{TestHome::Db::Upgraded};
    TPathInit paths{home.path()};
    TdmJPK dm;
    ASSERT_TRUE(dm.isDBOK());
    TAddDoc add(dm.Connection(), paths.sPathXSD, paths.sPathXSL);
    const int id = add.AddDocsToDB(TestHome::sourceDir() + "tests/fixtures/documents/v7m3.xml");
    // The count is asked for without a window, and the grid opened below must agree with it.
    EXPECT_EQ(TShowSaleList::DocumentRows(dm, id), 3);
    EXPECT_GT(TShowPurchaseList::DocumentRows(dm, id), 0);
    TShowSaleList w(paths, dm, nullptr, id);
    EXPECT_EQ(w.DocsDBGrid()->model()->rowCount(), 3);
}
