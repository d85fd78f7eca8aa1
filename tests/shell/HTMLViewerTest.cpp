/*
 * Drives the HTML viewer as a user would: loads pages, opens its context menu, prints, previews
 * and watches where the keyboard focus goes. Pages go in through ViewHTML and are read back as
 * plain text from the inner browser. Print and preview run through scripted dialogs that send the
 * output to PDF files, so no printer or user is needed.
 */
#include "documents_ui/HTMLViewerIECh.h"
#include "uikit/ScriptedDialogs.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QMenu>
#include <QPrinter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Sends the event to the viewport, where a scroll area gets its mouse events. The menu must open
// without blocking, or sendEvent would not return and the caller could not check it.
void rightClick(THTMLViewerIECh &v) {
    QWidget *port = v.WebBrowser1()->viewport();
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(10, 10), port->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(port, &e);
}

TEST(HTMLViewer, EmptyTextKeepsThePage) {
    QWidget owner;
    THTMLViewerIECh v(&owner);
    v.ViewHTML(QStringLiteral("<html><body><p>Deklaracja VAT-7 ąęł</p></body></html>"));
    EXPECT_TRUE(v.WebBrowser1()->toPlainText().contains(QStringLiteral("Deklaracja VAT-7 ąęł")));
    // An empty string leaves the shown page alone instead of clearing it; the next non-empty page
    // replaces it completely.
    v.ViewHTML(QString());
    EXPECT_TRUE(v.WebBrowser1()->toPlainText().contains(QStringLiteral("Deklaracja VAT-7 ąęł")));
    v.ViewHTML(QStringLiteral("<p>druga</p>"));
    EXPECT_EQ(v.WebBrowser1()->toPlainText(), QStringLiteral("druga"));
}

TEST(HTMLViewer, NoSelectionNoFrameAndTheProgramsMenu) {
    QWidget owner;
    THTMLViewerIECh v(&owner);
    EXPECT_FALSE(v.WebBrowser1()->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_FALSE(v.WebBrowser1()->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    EXPECT_EQ(v.WebBrowser1()->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(v.Drukuj1()->text(), QStringLiteral("Drukuj"));
    EXPECT_EQ(v.PodgladWydruku1()->text(), QStringLiteral("Podgląd wydruku"));
    EXPECT_EQ(v.PopupMenu(), v.IEWebMenu());
}

TEST(HTMLViewer, RightClickShowsOnlyTheAssignedMenu) {
    QWidget owner;
    owner.resize(400, 300);
    THTMLViewerIECh v(&owner);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    v.ViewHTML(QStringLiteral("<p>strona</p>"));

    // With the default menu assigned, this shows that the synthetic click does reach the handler,
    // so the silence after setPopupMenu(nullptr) means something.
    rightClick(v);
    EXPECT_TRUE(v.IEWebMenu()->isVisible());
    v.IEWebMenu()->hide();

    v.setPopupMenu(nullptr); // custom menu on, none assigned: nothing at all
    rightClick(v);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_FALSE(v.IEWebMenu()->isVisible());
}

class PdfDialogs : public TScriptedDialogs {
public:
    QString file;
    // Redirects the printer even when the answer is no, so a page printed in spite of a cancel
    // would leave a file behind. The base call records the request, and printAnswer alone decides
    // the result.
    bool print(QWidget *owner, QPrinter *printer) override {
        TScriptedDialogs::print(owner, printer);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(file);
        return printAnswer;
    }
};

TEST(HTMLViewer, PrintAndPreviewGoThroughTheDialogs) {
    QTemporaryDir dir;
    PdfDialogs dialogs;
    dialogs.file = dir.filePath(QStringLiteral("page.pdf"));
    TDialogsScope scope(&dialogs);
    QWidget owner;
    THTMLViewerIECh v(&owner);
    v.ViewHTML(QStringLiteral("<h1>Rejestr sprzedaży</h1>"));

    v.Drukuj1()->trigger(); // cancelled
    EXPECT_EQ(dialogs.printCount, 1);
    EXPECT_FALSE(QFileInfo::exists(dialogs.file));
    dialogs.printAnswer = true;
    v.Print();
    EXPECT_GT(QFileInfo(dialogs.file).size(), 0);

    // Set after paint returns, so it shows that the callback ran to its end; it does not count
    // printed pages.
    int pages = 0;
    dialogs.onPreview = [&](QPrinter *printer, const std::function<void(QPrinter *)> &paint) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(dir.filePath(QStringLiteral("preview.pdf")));
        paint(printer);
        pages = 1;
    };
    v.PodgladWydruku1()->trigger();
    EXPECT_EQ(dialogs.previewCount, 1);
    EXPECT_EQ(pages, 1);
    EXPECT_GT(QFileInfo(dir.filePath(QStringLiteral("preview.pdf"))).size(), 0);
}

TEST(HTMLViewer, FocusReturnsToTheOwnersFirstGridOrTree) {
    QWidget owner;
    auto *layout = new QVBoxLayout(&owner);
    // Created before the grid, so it comes first among the owner's children and would win if
    // hidden widgets were not skipped.
    auto *hiddenTree = new QTreeView(&owner); // not visible: skipped
    hiddenTree->hide();
    auto *panel = new QWidget(&owner);
    auto *grid = new QTableView(&owner);
    QStandardItemModel model(3, 2);
    grid->setModel(&model);
    layout->addWidget(panel);
    layout->addWidget(grid);
    auto *pl = new QVBoxLayout(panel);
    auto *v = new THTMLViewerIECh(&owner, panel);
    pl->addWidget(v);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    // QApplication::focusWidget() is null while no window of the program is active, so the focus
    // checks need this.
    QApplication::setActiveWindow(&owner);

    v->ViewHTML(QStringLiteral("<p>strona</p>"));
    EXPECT_EQ(QApplication::focusWidget(), grid);

    grid->setEnabled(false); // nothing able to take it: the page keeps it
    v->ViewHTML(QStringLiteral("<p>druga</p>"));
    EXPECT_EQ(QApplication::focusWidget(), v->WebBrowser1());
}
} // namespace
