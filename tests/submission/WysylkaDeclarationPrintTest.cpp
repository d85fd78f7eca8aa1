// The send view prints a JPK_V7 document's declaration as the form: the
// "Drukuj" menu's "Drukuj deklarację VAT-7" and the pane's own print and
// preview while it shows the VAT-7 declaration go to the print windows with
// the A4 pages; any other page prints as it is shown.
#include "WysylkaTestSupport.h"

#include "documents/StoredDeclaration.h"
#include "documents_ui/HTMLViewerIECh.h"
#include "printing/DeclarationReport.h"
#include "printing_ui/frmDeklaracjaNowaDruk.h"
#include "printing_ui/frmDrukPodglad.h"

#include <QAction>
#include <QRadioButton>

using namespace wystest;

TEST(WysylkaPrint, TheDeclarationOfAJpkV7DocumentPrintsAsTheForm) {
    TestHome home(TestHome::Db::Upgraded);
    const int v7 = storeFixture(home, {"documents/v7m3.xml"});
    const int jpkVat = storeFixture(home, {"documents/v3-a.xml"});
    TPathInit paths(home.path());
    TdmJPK dm;
    TScriptedDialogs dialogs;
    TDialogsScope scope(&dialogs);
    QStringList reports; // "window: description, pages"
    dialogs.onExec = [&](QDialog *d) {
        if (auto *druk = qobject_cast<TfrmDeklaracjaNowaDruk *>(d)) {
            druk->PrzygotujRaport();
            reports << QString("opcje: %1, %2")
                           .arg(druk->PrepRaport().description)
                           .arg(druk->PrepRaport().pages.size());
        } else if (auto *podglad = qobject_cast<TfrmDrukPodglad *>(d)) {
            reports << QString("podgląd: %1, %2")
                           .arg(podglad->Report().description)
                           .arg(podglad->Report().pages.size());
        }
        return int(QDialog::Rejected);
    };
    TfrmWysylka view(paths, dm);
    view.resize(1024, 700);
    view.show();

    ASSERT_TRUE(view.selectDocument(v7));
    view.menuItem("PrintDeclaration1")->trigger();
    view.rbVat7()->click();
    view.HTMLViewerIECh()->Drukuj1()->trigger();
    view.HTMLViewerIECh()->PodgladWydruku1()->trigger();
    view.menuItem("PrintHeaders2")->trigger();
    const QString pages =
        QString::number(TDeclarationReport::build(TStoredDeclaration(dm.Connection()).read(v7)).pages.size());
    EXPECT_EQ(reports, (QStringList{"opcje: Deklaracja VAT-7 (23) za luty 2026, " + pages,
                                    "opcje: Deklaracja VAT-7 (23) za luty 2026, " + pages,
                                    "podgląd: Deklaracja VAT-7 (23) za luty 2026, " + pages,
                                    "opcje: Deklaracja VAT-7 (23) za luty 2026, " + pages}));
    EXPECT_EQ(dialogs.printCount, 0);

    // The header pane of the same document prints as shown.
    view.rbNaglowek()->click();
    view.HTMLViewerIECh()->Drukuj1()->trigger();
    EXPECT_EQ(dialogs.printCount, 1);

    // A JPK_VAT document's VAT-7 summary is no declaration: the page prints,
    // the menu's declaration is refused with the reason.
    reports.clear();
    ASSERT_TRUE(view.selectDocument(jpkVat));
    view.rbVat7()->click();
    view.HTMLViewerIECh()->Drukuj1()->trigger();
    EXPECT_EQ(dialogs.printCount, 2);
    view.menuItem("PrintDeclaration1")->trigger();
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_EQ(
        dialogs.messages.last(),
        QString("Dokument nr %1 nie jest dokumentem JPK_V7: nie ma deklaracji do wydruku.").arg(jpkVat));
}
