/*
 * Loads a merged XML file through TAddDoc and follows the stored result through the sale and
 * purchase lists and the company view, until the company is deleted. The windows work on one
 * database, so the deletion at the end can be checked by counting rows in its tables.
 */
#include "CompaniesTestUtil.h"

#include "companies_ui/FiltrFirm.h"
#include "companies_ui/frmFirmyBrow.h"
#include "documents/AddDoc.h"
#include "documents_ui/HTMLViewerIECh.h"
#include "documents_ui/ShowPurchaseList.h"
#include "documents_ui/ShowSaleList.h"
#include "widgets/VantelDBGrid.h"

#include <QComboBox>
#include <QFile>
#include <QTest>
#include <QTextBrowser>

// A merged file stored by the document loader, seen through the windows.
class StoredDocument : public CompaniesDbTest {
protected:
    // Loads a copy of the fixture, so the original stays untouched. QFile::copy() does not
    // overwrite, hence the removal first. Returns the key of the stored document.
    int store(const QString &fixture) {
        const QString copy = home.file("merged.xml");
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(TestHome::fixturesDir() + fixture, copy));
        TAddDoc add(dm.Connection(), paths.sPathXSD, paths.sPathXSL);
        return add.AddDocsToDB(copy);
    }
};

TEST_F(StoredDocument, RegistersCardAndDeletionOfAStoredJpkVat2) {
    const int doc = store("xslt/merged-v2.xml");
    ASSERT_GT(doc, 0);

    TShowSaleList sale(paths, dm, nullptr, doc);
    sale.show();
    settle();
    ASSERT_GT(sale.DocsDBGrid()->model()->rowCount(), 0);
    // The name contains angle brackets, which the page must show as text and not take for a tag.
    EXPECT_TRUE(sale.HTMLViewerIECh()->WebBrowser1()->toPlainText().contains("Meble <Dąb> Sp. z o.o."))
        << sale.HTMLViewerIECh()->WebBrowser1()->toPlainText().toStdString();
    EXPECT_EQ(TShowPurchaseList::DocumentRows(dm, doc), 1);
    TShowPurchaseList purchase(paths, dm, nullptr, doc);
    purchase.show();
    settle();
    EXPECT_FALSE(purchase.RowHTML().isEmpty());

    TfrmFirmyBrow view(paths, dm);
    view.show();
    settle();
    EXPECT_EQ(view.grdData()->model()->rowCount(), 1);
    EXPECT_EQ(view.FiltrFirm()->cbFiltrNIP()->itemText(1), "9512345674");
    const QString card = view.HTMLViewerIECh()->WebBrowser1()->toPlainText();
    EXPECT_TRUE(card.contains("Zakład Stolarski Jan Nowak")) << card.toStdString();
    EXPECT_TRUE(card.contains("Leśna")) << card.toStdString();

    // One answer for each of the two questions asked before deleting.
    dialogs.answers = {true, true};
    view.usunWybranaFirme();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !view.isBusy(); }, 15000)); // the deletion runs off the GUI thread
    EXPECT_EQ(dialogs.questions.size(), 2);
    // Deleting the company has to empty the document, row and HTML tables too, not just its own.
    for (const char *table : {"JPKFIRMY", "JPKDOKUMENTY", "JPK_NAGLOWKI", "JPK_SPRZEDAZWIERSZE",
                              "JPK_ZAKUPWIERSZE", "JPK_NAGLOWKI_HTML", "JPK_SUMY_HTML", "JPK_VAT7_HTML"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)), 0) << table;
    EXPECT_TRUE(view.pnlGrid()->isHidden());
}
