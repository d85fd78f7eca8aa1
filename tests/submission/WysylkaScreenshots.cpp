// Saves PNGs of the send view with a few documents (at 1024x620 and a large
// size), the receipt window and its print options window, for reviewing the
// look (run by scripts/screenshots.sh under Xvfb; not a test):
//   taliron-wysylka-screenshots OUTPUT_DIR
#include "WysylkaTestSupport.h"
#include "common/Screenshots.h"

#include "printing/UpoReport.h"
#include "printing_ui/frmDeklaracjaNowaDruk.h"
#include "submission/DocumentSubject.h"
#include "submission/SendOne.h"
#include "submission_ui/FiltrSend.h"
#include "submission_ui/frmShowUPO.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QTextStream>

using namespace subtest;
using namespace wystest;

namespace {
// Shared by the whole run: main names the folder once, and the later saves take only a widget and
// a file name.
TScreenshots shots;

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    shots.setFolder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots"), 10);

    TestHome home(TestHome::Db::Upgraded);
    const int a = storeFixture(home, {"documents/v1-a.xml"});
    const int b = storeFixture(home, {"documents/v2-a.xml"});
    const int c = storeFixture(home, {"documents/v3-a.xml"});
    // Two files stored under one id, so the list also shows a merged document.
    const int d = storeFixture(home, {"documents/v3-a.xml", "documents/v3-b.xml"});
    TPathInit paths(home.path());
    TdmJPK dm;
    TScriptedDialogs dialogs;
    // Dialogs go to the scripted object while this lives, so an unattended run does not wait for
    // someone to answer.
    TDialogsScope scope(&dialogs);
    // Two sent, one of them with its receipt; two marked.
    const QSqlDatabase db = dm.Connection();
    // Nothing is sent here, so the state after a send is written straight into the columns, before
    // the view is built and reads them.
    scalar(db,
           "UPDATE JPKDOKUMENTY SET REF_WYSYLKI = '9b903df0768f9cb940c4e9253c00190c', DATA_WYSYLKI = "
           "CURRENT_TIMESTAMP, CZY_TESTOWA = 1, STATUS_UPO = '200' WHERE ID = ?",
           {b});
    scalar(db,
           "UPDATE JPKDOKUMENTY SET REF_WYSYLKI = 'd6d6c38fdaa38debcf267d983bab055c', DATA_WYSYLKI = "
           "CURRENT_TIMESTAMP, CZY_TESTOWA = 1, STATUS_UPO = '120' WHERE ID = ?",
           {c});
    scalar(db, "UPDATE JPKDOKUMENTY SET CZY_ZAZNACZONO = 1 WHERE ID IN (?, ?)", {a, d});

    {
        // The view lives in its own block and is gone before the receipt window opens.
        TfrmWysylka view(paths, dm);
        view.resize(1024, 620);
        view.show();
        view.selectDocument(c);
        view.messageBox()->ClearAndShowMessageWindow();
        // The log text comes from TSendOne's own line builders, with the reference stored for this
        // row above, so list and log agree in the picture.
        for (const TLogLine &l :
             TSendOne::SentLines(TDocumentSubject::Describe(db, c), "d6d6c38fdaa38debcf267d983bab055c"))
            view.messageBox()->WriteMessageBoldOK(l.text, false);
        for (const TLogLine &l : TSendOne::FailedLines(TDocumentSubject::Describe(db, d), QString(),
                                                       "Błąd na etapie 3/5 (wysyłanie podpisanych "
                                                       "metadanych) - (błąd serwera MF lub błąd łączy). "
                                                       "Spróbuj ponownie później.",
                                                       3)) {
            // Bold error lines keep their look; lines of other styles go in as plain text.
            if (l.style == TLogLine::BoldError)
                view.messageBox()->WriteMessageBoldError(l.text, false);
            else
                view.messageBox()->WriteMessageBox(l.text, false);
        }
        view.messageBox()->WriteMessageBox(QString(), false);
        view.messageBox()->WriteMessageBox(QString(14, ' ') + "Operacja zakończona", false);
        view.checkWysylkaTestowa()->setChecked(true);
        shots.save(&view, "frmWysylka");
        view.FiltrSend()->cbFiltr()->setChecked(true);
        // The second picture differs in two ways at once: the filter is on and the window is
        // large.
        view.resize(1600, 900);
        shots.save(&view, "frmWysylka-duzy-filtr");
        view.FiltrSend()->cbFiltr()->setChecked(false);
    }
    {
        TfrmShowUPO upo(db);
        // A made-up status reply with code 200 carries the receipt, so no gateway is needed. The
        // name has Polish letters and an ampersand, to show that both are displayed.
        upo.Fill(QString::fromStdString(statusJson(200, "ok", upoXml())), "Hurtownia Łącz & Syn Sp. z o.o.");
        shots.save(&upo, "frmShowUPO");
        // Declared after upo, whose address it takes, so it is destroyed first.
        TfrmDeklaracjaNowaDruk druk(&upo);
        // The report is built from what the receipt window itself fills in, so both pictures show
        // the same receipt.
        druk.DodajRaport(TUpoReport::build(TUpoReportFields::fromMemos(upo.FillReport())));
        shots.save(&druk, "frmShowUPO-wydruk");
    }
    return 0;
}
