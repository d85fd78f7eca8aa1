/*
 * Drives the print preview window as a user would, with mouse clicks on its buttons and outline,
 * over a prepared report of five pages. The fixture builds the window in a temporary program
 * folder and answers the print, save and open dialogs from a script. Each test sets up the answers
 * before the click that needs them, then reads the results from the status panels, from what the
 * script recorded, and from the files written. Page counts and texts of those files are read with
 * poppler's tools where they are installed.
 */
#include "PrintingTestSupport.h"

#include "printing_ui/frmDrukPodglad.h"

#include "shell/PathInit.h"
#include "uikit/ScriptedDialogs.h"
#include "widgets/VantelButton.h"

#include <QDir>
#include <QFile>
#include <QGraphicsView>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {
// The window is the last member, so it is built after the paths and the dialog script are in place
// and destroyed before them.
class Preview : public ::testing::Test {
protected:
    QTemporaryDir home;
    TPathInit paths{home.path()};
    TScriptedDialogs dialogs;
    TDialogsScope scope{&dialogs};
    TfrmDrukPodglad w;

    void SetUp() override {
        // The expected texts use a decimal comma ("110,00 %"). The default locale belongs to the
        // whole process, so TearDown puts the C locale back for the tests that follow.
        QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
        TReport prepared;
        prepared.appendPrepared(testReport(5));
        // The name is what the PDF button later offers as the file's name.
        prepared.name = QStringLiteral("Raport testowy");
        w.setReport(prepared);
        w.show();
        QTest::qWait(0);
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
    QString page() const { return w.StatusPanel(0)->text(); }
    QString zoom() const { return w.StatusPanel(1)->text(); }
};

TEST_F(Preview, StatusTextsFollowPagesAndZoom) {
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Podgląd wydruku"));
    EXPECT_EQ(page(), QStringLiteral("Strona 1 z 5"));
    EXPECT_EQ(w.StatusPanel(0)->width(), 100);
    EXPECT_EQ(w.StatusPanel(1)->width(), 80);
    EXPECT_EQ(w.StatusPanel(2)->width(), 50);
    EXPECT_EQ(w.Outline()->width(), 212);
    EXPECT_EQ(w.frxPreview1()->zoomMode(), QPrintPreviewWidget::FitInView);

    QTest::mouseClick(w.btn100(), Qt::LeftButton);
    EXPECT_EQ(zoom(), QStringLiteral("100 %"));
    QTest::mouseClick(w.btnPlus(), Qt::LeftButton);
    EXPECT_EQ(zoom(), QStringLiteral("110,00 %"));
    QTest::mouseClick(w.btnMinus(), Qt::LeftButton);
    // Zooming in and out again is floating-point work and need not come back to exactly 1.0.
    EXPECT_NEAR(w.frxPreview1()->zoomFactor(), 1.0, 1e-9);
    QTest::mouseClick(w.btnSzerokosc(), Qt::LeftButton);
    EXPECT_EQ(w.frxPreview1()->zoomMode(), QPrintPreviewWidget::FitToWidth);
    // The factor depends on the size of the window, so the text is compared with the formatting of
    // the actual factor and not with a fixed number.
    EXPECT_EQ(zoom(), TfrmDrukPodglad::ZoomText(w.frxPreview1()->zoomFactor()));
    EXPECT_EQ(TfrmDrukPodglad::ZoomText(0.5), QStringLiteral("50 %"));
    EXPECT_EQ(TfrmDrukPodglad::ZoomText(12.345), QStringLiteral("1234,50 %"));

    // The outline goes to a page; the wheel scrolls through the pages.
    QTreeWidgetItem *third = w.Outline()->topLevelItem(0)->child(2);
    ASSERT_NE(third, nullptr);
    // child(2) is the third page, since children count from 0. The click goes to the viewport,
    // whose coordinates visualItemRect uses.
    QTest::mouseClick(w.Outline()->viewport(), Qt::LeftButton, {},
                      w.Outline()->visualItemRect(third).center());
    EXPECT_EQ(page(), QStringLiteral("Strona 3 z 5"));
    auto *view = w.frxPreview1()->findChild<QGraphicsView *>();
    ASSERT_NE(view, nullptr);
    const int before = view->verticalScrollBar()->value();
    const QPoint at = view->viewport()->rect().center();
    // -120 is one notch of a common mouse wheel, turned towards the user, so the view has to move
    // down.
    QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    EXPECT_GT(view->verticalScrollBar()->value(), before);
}

TEST_F(Preview, PrintingNarrowedRangeSendsItsPageList) {
    if (!popplerPresent())
        GTEST_SKIP() << "pdfinfo (poppler-utils) not installed: scripts/install-deps.sh installs it";
    const QString out = home.filePath(QStringLiteral("druk.pdf"));
    // A from of 0 stands for "all pages". The range 1 to 5 covers the whole report and is expected
    // to give the same empty list as no range at all.
    const struct {
        int from, to;
        QString list;
        int pages;
    } cases[] = {{2, 4, QStringLiteral("2,3,4"), 3}, {0, 0, QString(), 5}, {1, 5, QString(), 5}};
    for (const auto &c : cases) {
        // Otherwise the pages counted below could be those of the case before.
        QFile::remove(out);
        dialogs.onPrint = [&](QPrinter *printer) {
            // An output file makes QPrinter write a PDF, so no printer is needed.
            printer->setOutputFileName(out);
            if (c.from > 0) {
                printer->setPrintRange(QPrinter::PageRange);
                printer->setFromTo(c.from, c.to);
            } else {
                printer->setPrintRange(QPrinter::AllPages);
            }
            return true;
        };
        QTest::mouseClick(w.btnWydruk(), Qt::LeftButton);
        EXPECT_EQ(w.PageNumbers(), c.list) << c.from;
        ASSERT_EQ(pdfPages(out), c.pages) << c.from;
        if (c.from == 2) {
            // The first page of the output has to be page 2 of the report: the count alone would
            // not show which three pages were printed.
            EXPECT_TRUE(pdfText(out, 1, 1).contains(QStringLiteral("Strona testowa 2")));
        }
    }
    // The dialog was offered the report's full range, 1 to 5.
    EXPECT_EQ(dialogs.printRanges.value(0), qMakePair(1, 5));
}

// "PDF" asks where and under what name, offering the report's name in the
// folder "PDF" beside the program, then the folder used last; a name
// without ".pdf" gets it; "Anuluj" writes nothing.
TEST_F(Preview, PdfGoesWhereTheUserSaysAndOpens) {
    QTemporaryDir user;
    // Given without ".pdf" on purpose; the file is looked for below with the ending added.
    const QString chosen = user.filePath(QStringLiteral("UPO marzec"));
    dialogs.saveNames = {chosen};
    QTest::mouseClick(w.btnPDF(), Qt::LeftButton);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(dialogs.saveOffered.size(), 1);
    EXPECT_EQ(dialogs.saveOffered[0], home.filePath(QStringLiteral("PDF/Raport testowy.pdf")));
    EXPECT_EQ(dialogs.captions.last(), QStringLiteral("Zapisz wydruk jako plik PDF"));
    const QString file = chosen + QStringLiteral(".pdf");
    EXPECT_EQ(dialogs.openedDocuments, QStringList{file});
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF-"));
    if (popplerPresent()) {
        EXPECT_EQ(pdfPages(file), 5);
    }

    // The next time the folder used last is offered; cancelled, nothing.
    QTest::mouseClick(w.btnPDF(), Qt::LeftButton);
    // The script had a single name, used up by the first click, so this dialog is cancelled. The
    // offer is recorded all the same, and the number of opened documents stays at 1.
    ASSERT_EQ(dialogs.saveOffered.size(), 2);
    EXPECT_EQ(dialogs.saveOffered[1], user.filePath(QStringLiteral("Raport testowy.pdf")));
    EXPECT_EQ(dialogs.openedDocuments.size(), 1);

    // No viewer at hand: the message says where the file is.
    dialogs.documentOpens = false;
    // The name already ends in ".pdf", and the message must contain it as it is.
    dialogs.saveNames = {file};
    QTest::mouseClick(w.btnPDF(), Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains(file)) << dialogs.messages[0].toStdString();
    EXPECT_TRUE(dialogs.messages[0].contains(QStringLiteral("zapisano")))
        << dialogs.messages[0].toStdString();
}

// Where the program's folder takes no "PDF" folder, the user's documents
// are offered; a folder that cannot be written says so.
TEST_F(Preview, PdfOffersTheDocumentsFolderWhenTheProgramFolderRefuses) {
    // A file named PDF where the folder should be.
    QFile blocker(home.filePath(QStringLiteral("PDF")));
    // With a plain file of that name in the way, a folder "PDF" cannot be made there.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QTemporaryDir user;
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    // Qt finds the documents folder from HOME and from the settings under XDG_CONFIG_HOME. Both
    // are pointed at the temporary folder, so the settings of whoever runs the test cannot change
    // the answer.
    qputenv("HOME", user.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", user.filePath(QStringLiteral("config")).toUtf8());
    dialogs.saveNames = {home.filePath(QStringLiteral("PDF/x.pdf"))}; // inside the file: cannot be written
    QTest::mouseClick(w.btnPDF(), Qt::LeftButton);
    // Put back before the first ASSERT, which would leave the test on failure and let the changed
    // environment reach the next ones.
    qputenv("HOME", oldHome);
    // An empty value is taken as "was not set", so the variable is removed again and not left
    // behind empty.
    if (oldConfig.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);

    ASSERT_EQ(dialogs.saveOffered.size(), 1);
    EXPECT_EQ(dialogs.saveOffered[0], user.filePath(QStringLiteral("Documents/Raport testowy.pdf")));
    // Nothing was written, so nothing may be opened; the user gets one message instead.
    EXPECT_TRUE(dialogs.openedDocuments.isEmpty());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_FALSE(dialogs.messages[0].isEmpty());
}
} // namespace
