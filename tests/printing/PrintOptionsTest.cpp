/*
 * Drives the print options window with test reports and checks four things: the margin panels it
 * lays out, the combined set it prepares, the settings it keeps in ust_druku.ini, and what reaches
 * the preview and the printer. A report goes in through DodajRaport before the window is shown;
 * buttons and margin values are then changed and the outcome is read from the window, the file or
 * the printed PDF. Messages, previews and the print dialog go to scripted dialogs, so nothing
 * waits for a person.
 */
#include "PrintingTestSupport.h"

#include "printing_ui/DrukPanelStrona.h"
#include "printing_ui/frmDeklaracjaNowaDruk.h"
#include "printing_ui/frmDrukPodglad.h"

#include "shell/PathInit.h"
#include "uikit/ScriptedDialogs.h"
#include "widgets/VantelButton.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPrinter>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// Each test gets a fresh fixture, so the ini file left in one temporary home cannot influence
// another test.
class PrintOptions : public ::testing::Test {
protected:
    QTemporaryDir home;
    TPathInit paths{home.path()};
    TScriptedDialogs dialogs;
    // Declared after dialogs because it is given its address: members are destroyed in reverse
    // order, so the scope ends while the object still exists.
    TDialogsScope scope{&dialogs};

    QString ini() const { return home.filePath(QStringLiteral("ust_druku.ini")); }
    // Shows the window and lets pending events run, so that geometry and scroll bar visibility are
    // read after the layout has taken effect.
    static void settle(QWidget *w) {
        w->show();
        QTest::qWait(0);
    }
};

TEST_F(PrintOptions, WithoutAReportItSaysSoAndCloses) {
    TfrmDeklaracjaNowaDruk w;
    // exec() comes back by itself here, with no button pressed; the reason is found in the
    // recorded messages.
    EXPECT_EQ(w.exec(), int(QDialog::Rejected));
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Nie przekazano raportu do druku.")});
}

TEST_F(PrintOptions, OneMarginPanelPerPageAtMostFourWithoutScrolling) {
    // The group box needs 24 pixels besides its panels of 40: one page gives 24 + 40 = 64, four
    // give 24 + 160 = 184. Five pages keep the height of four and bring the scroll bar instead.
    const struct {
        int pages, groupHeight;
        bool scrolls;
    } cases[] = {{1, 64, false}, {4, 184, false}, {5, 184, true}};
    for (const auto &c : cases) {
        TfrmDeklaracjaNowaDruk w;
        // The result is the number of reports held so far: 1 here, 2 after the second report in
        // the next test.
        EXPECT_EQ(w.DodajRaport(testReport(c.pages)), 1);
        settle(&w);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Wydruk"));
        EXPECT_EQ(w.width(), 420);
        // Must stop the test on a mismatch, since the loop below indexes the list up to c.pages.
        ASSERT_EQ(w.ListaMarginesow().size(), c.pages);
        EXPECT_EQ(w.gbMarginesy()->height(), c.groupHeight) << c.pages;
        EXPECT_EQ(w.sbMarginesy()->verticalScrollBar()->isVisible(), c.scrolls) << c.pages;
        for (int i = 0; i < c.pages; ++i) {
            TDrukPanelStrona *p = w.ListaMarginesow().at(i);
            EXPECT_EQ(p->Numer(), i + 1);
            EXPECT_EQ(p->height(), 40);
            EXPECT_EQ(p->lblStrona()->text(), QStringLiteral("Strona %1").arg(i + 1));
            EXPECT_EQ(p->Lewo(), 10);
            EXPECT_EQ(p->Gora(), 10);
        }
        EXPECT_EQ(w.ListaMarginesow().at(0)->edLewo()->geometry(), QRect(164, 2, 80, 24));
        EXPECT_EQ(w.ListaMarginesow().at(0)->edGora()->geometry(), QRect(316, 2, 80, 24));
        // The margin edits show whole, beside the scroll bar too.
        const QWidget *edGora = w.ListaMarginesow().at(0)->edGora();
        // The right edge is compared in viewport coordinates, as the edit's own geometry (316 + 80
        // = 396) is relative to its panel and would not show what the scroll bar covers.
        EXPECT_LE(edGora->mapTo(w.sbMarginesy()->viewport(), QPoint(edGora->width(), 0)).x(),
                  w.sbMarginesy()->viewport()->width());
        // The whole window fits its content: nothing to scroll in the options themselves.
        EXPECT_FALSE(w.ScrollBox()->verticalScrollBar()->isVisible());
    }
}

TEST_F(PrintOptions, SeveralReportsPrintAsOneSet) {
    TfrmDeklaracjaNowaDruk w;
    TReport declaration = testReport(2, QStringLiteral("VAT-7"));
    // No orientation is set along with this name, yet the page is expected as Landscape in the
    // prepared set, while page one stays Portrait.
    declaration.pages[1].name = QStringLiteral("Page2VATZD");
    w.DodajRaport(declaration);
    EXPECT_EQ(w.DodajRaport(testReport(1, QStringLiteral("UPO"))), 2);
    settle(&w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Wydruk kompletu deklaracji"));
    QStringList panels;
    for (TDrukPanelStrona *p : w.ListaMarginesow())
        panels
            << QStringLiteral("%1:%2:%3:%4").arg(p->Tag()).arg(p->Numer()).arg(p->Caption()).arg(p->height());
    // Each entry reads tag:number:caption:height. With several reports each one gets a heading
    // panel, numbered -1 and 20 high, before its page panels; the tag is the report's index and
    // page numbers start again at 1.
    EXPECT_EQ(panels, (QStringList{"0:-1:VAT-7:20", "0:1::40", "0:2::40", "1:-1:UPO:20", "1:1::40"}));

    // Index 4 is the only page of UPO, because headings take places 0 and 3 in the list. In the
    // prepared set, which has no headings, the same page is pages[2].
    w.ListaMarginesow().at(4)->setLewo(33);
    // Has to follow the margin change: the set read below is expected to carry the new 33.
    w.PrzygotujRaport();
    const TReport &set = w.PrepRaport();
    EXPECT_EQ(set.name, QStringLiteral("Zestaw dokumentów"));
    ASSERT_EQ(set.pages.size(), 3);
    EXPECT_EQ(set.pages[0].orientation, QPageLayout::Portrait);
    EXPECT_EQ(set.pages[1].orientation, QPageLayout::Landscape); // always across
    EXPECT_EQ(set.pages[2].margins.left(), 33.0);
    EXPECT_EQ(set.pages[0].margins.left(), 10.0);
    ASSERT_EQ(set.outline.size(), 2);
    // Outline pages count from 1: VAT-7 fills pages 1 and 2, so UPO starts at 3.
    EXPECT_EQ(set.outline[1].firstPage, 3);
}

TEST_F(PrintOptions, PaperAndOrientationAreRememberedMarginsOnlyUsed) {
    {
        // Duplex settings already in the file must still be there after the window has written its
        // own. The block closes the file before the window is created.
        QFile f(ini());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "[frmDeklaracjaNowaDruk]\nDuplexZDrukarki=1\nDuplexStronaWierzch=0\nDuplexKolejnoscPierwsza=1\n");
    }
    {
        TfrmDeklaracjaNowaDruk w;
        w.DodajRaport(testReport(1));
        settle(&w);
        EXPECT_EQ(w.cbRozmiarPapieru()->currentText(), QStringLiteral("A4  210 x 297 mm"));
        EXPECT_TRUE(w.rbPionowa()->isChecked());
        // Index 0 is A3, as the previewed page shows, and differs from the A4 chosen at first, so
        // the later checks prove that the choice was stored.
        w.cbRozmiarPapieru()->setCurrentIndex(0);
        w.rbPozioma()->click();
        w.ListaMarginesow().at(0)->setLewo(25);
        w.ListaMarginesow().at(0)->setGora(30);

        // The preview gets the pages as the options make them.
        TReport previewed;
        // Stands in for running the preview: it copies the report while the dialog exists and
        // answers as if the preview had been closed.
        dialogs.onExec = [&](QDialog *d) {
            if (auto *p = qobject_cast<TfrmDrukPodglad *>(d))
                previewed = p->Report();
            return int(QDialog::Rejected);
        };
        QTest::mouseClick(w.btnPodglad(), Qt::LeftButton);
        ASSERT_EQ(dialogs.executed, QStringList{QStringLiteral("TfrmDrukPodglad")});
        ASSERT_EQ(previewed.pages.size(), 1);
        EXPECT_EQ(previewed.pages[0].paper, QPageSize::A3);
        EXPECT_EQ(previewed.pages[0].orientation, QPageLayout::Landscape);
        // QMarginsF takes left, top, right, bottom, so only the two edited sides differ from 10.
        EXPECT_EQ(previewed.pages[0].margins, QMarginsF(25, 30, 10, 10));
    }
    QFile f(ini());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // Each line is matched with its line end, so that "MarginesOprawaLewo=10" does not pass for a
    // value such as 100.
    for (const char *line : {"RodzajPapieru=1", "JakoscDruku=0", "RozmiarPapieru=0", "Orientacja=0",
                             "MarginesOprawaLewo=10", "MarginesOprawaGora=10", "DataDruku=0", "Szarosci=1",
                             "DuplexZDrukarki=1", "DuplexStronaWierzch=0", "DuplexKolejnoscPierwsza=1"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(line) + QLatin1Char('\n'))) << line << "\n"
                                                                                  << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Komentarz")));
    EXPECT_FALSE(text.contains(QStringLiteral("Lewo=25")));

    // A second window on the same home reads the settings back: paper and orientation return, the
    // margins of 25 and 30 do not.
    TfrmDeklaracjaNowaDruk again;
    again.DodajRaport(testReport(1));
    settle(&again);
    EXPECT_EQ(again.cbRozmiarPapieru()->currentIndex(), 0);
    EXPECT_TRUE(again.rbPozioma()->isChecked());
    EXPECT_EQ(again.ListaMarginesow().at(0)->Lewo(), 10);
    EXPECT_EQ(again.ListaMarginesow().at(0)->Gora(), 10);
}

TEST_F(PrintOptions, PrintGoesThroughTheDialogWithCopiesThenCloses) {
    if (!popplerPresent())
        GTEST_SKIP() << "pdfinfo (poppler-utils) not installed: scripts/install-deps.sh installs it";
    const QString out = home.filePath(QStringLiteral("druk.pdf"));
    bool collated = false;
    // Plays the user in the print dialog. Collation is read before anything is changed, so it is
    // the window's own setting; the output file name turns the print into a PDF, and true means
    // accepted.
    dialogs.onPrint = [&](QPrinter *printer) {
        collated = printer->collateCopies();
        printer->setOutputFileName(out);
        printer->setCopyCount(2);
        return true;
    };
    TfrmDeklaracjaNowaDruk w;
    w.DodajRaport(testReport(3));
    settle(&w);
    QTest::mouseClick(w.btnDrukuj(), Qt::LeftButton);
    EXPECT_EQ(dialogs.printRanges, (QList<QPair<int, int>>{{0, 0}})); // no page range offered
    EXPECT_TRUE(collated);
    EXPECT_EQ(w.result(), int(QDialog::Accepted));
    EXPECT_FALSE(w.isVisible());
    // Three pages in two copies.
    ASSERT_EQ(pdfPages(out), 6);
    EXPECT_TRUE(pdfText(out, 4, 4).contains(QStringLiteral("Strona testowa 1"))); // collated: 1,2,3,1,2,3

    // Cancelled: nothing printed, the window stays.
    QFile::remove(out);
    dialogs.onPrint = [](QPrinter *) { return false; };
    TfrmDeklaracjaNowaDruk again;
    again.DodajRaport(testReport(1));
    settle(&again);
    QTest::mouseClick(again.btnDrukuj(), Qt::LeftButton);
    EXPECT_TRUE(again.isVisible());
    EXPECT_FALSE(QFile::exists(out));
    QTest::mouseClick(again.btnZamknij(), Qt::LeftButton);
    EXPECT_EQ(again.result(), int(mrCancel));
}
} // namespace
