// Saves a PNG of each shell window for reviewing the look (run by
// scripts/screenshots.sh under Xvfb; not a test).

#include "common/Screenshots.h"
#include "app/ProgramStart.h"
#include "app/ShowHelp.h"
#include "app/StartUp.h"
#include "app/frmMain.h"
#include "app/frmSplashTest.h"
#include "documents_ui/HTMLViewerIECh.h"
#include "shell/Consts.h"
#include "shell/PathInit.h"
#include "uikit/Komunikat.h"
#include "uikit/PictureLabel.h"
#include "uikit/Potwierdzenie.h"
#include "uikit/RitchEditMessages.h"
#include "uikit/ScriptedDialogs.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVBoxLayout>

namespace {
// The run saves every picture through this one object. main sets its folder before the first save,
// then builds the windows block by block, puts each in the state to be shown and saves it under
// its own name. A window lives only until its block ends, so nothing carries over to the next.
TScreenshots shots;

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    InstallPolishTranslations(); // Qt's own texts as the program shows them
    shots.setFolder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots"));
    const QString source = QStringLiteral(TALIRON_SOURCE_DIR);
    // The folder is deleted when this object is destroyed. paths is declared later, so it goes
    // first.
    QTemporaryDir home;
    TPathInit paths(home.path());
    TScriptedDialogs dialogs;
    // Declared after dialogs so that it is destroyed before the object it points to.
    TDialogsScope scope(&dialogs);

    {
        TfrmMain w;
        w.FormCreate(true, true);
        shots.save(&w, QStringLiteral("frmMain"));
        // A real pointer can rest on only one picture, so the enter events are sent by hand.
        // sendEvent delivers at once, and no leave event follows, so both pictures have had theirs
        // before the save.
        for (const char *name : {"imgWysylka", "imgClose"}) {
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(w.picture(QLatin1String(name)), &enter);
        }
        shots.save(&w, QStringLiteral("frmMain-hover"));
        // popup returns at once, where exec would wait for a choice and the save would never be
        // reached. It takes screen coordinates, hence the mapping from the window's own point.
        w.MnuPomoc()->popup(w.mapToGlobal(QPoint(73, 37)));
        shots.save(w.MnuPomoc(), QStringLiteral("MnuPomoc"));
        w.MnuPomoc()->hide();
    }
    {
        // The window while the program opens the database, a tab clicked.
        TfrmMain w(TViewFactory{}, nullptr, true);
        w.makeLook();
        w.showStartState(TProgramStart::OpeningText);
        // The view factory is empty and the window is still starting, so the click only lights the
        // tab and no view is made.
        w.imgWysylkaInActiveClick();
        shots.save(&w, QStringLiteral("frmMain-starting"));
    }
    {
        TKomunikat k;
        k.showMessages(Consts::MsgNoConnection);
        shots.save(&k, QStringLiteral("TKomunikat"));
        TKomunikat one;
        one.showMessages(QStringLiteral("Brak danych do wydruku "));
        shots.save(&one, QStringLiteral("TKomunikat-one-line"));
        TPotwierdzenie p;
        p.showMessages(Consts::MsgCloseProgram);
        shots.save(&p, QStringLiteral("TPotwierdzenie"));
        TPotwierdzenie c;
        c.showMessages(Consts::MsgCompact);
        shots.save(&c, QStringLiteral("TPotwierdzenie-compact"));
    }
    {
        TfrmSplashTest splash;
        shots.save(&splash, QStringLiteral("TfrmSplashTest"));
        // The same splash is saved twice, so this change has to come after the first save.
        splash.imgZamknij()->show();
        shots.save(&splash, QStringLiteral("TfrmSplashTest-about"));
    }
    {
        TShowHelp help;
        // The help page is read from the source tree, not from the temporary home, which starts
        // empty.
        help.load(source + QStringLiteral("/data/help/help.html"));
        shots.save(&help, QStringLiteral("TShowHelp"));
    }
    {
        TRitchEditMessages log;
        // Sized once before both saves, so the empty and the filled log can be compared.
        log.resize(640, 300);
        shots.save(&log, QStringLiteral("TRitchEditMessages-empty"));
        // One entry for each mark, a long one without a mark, and a last one with its mark at the
        // end of the text instead of the front.
        log.WriteMessageBox(
            QStringList{
                QStringLiteral("              ") + Consts::MarkOK +
                    QStringLiteral(" Plik {/dane/jpk_01.xml} jest poprawny"),
                QStringLiteral("              ") + Consts::MarkErr +
                    QStringLiteral(" Plik jpk_02.xml jest niepoprawny"),
                QStringLiteral(
                    "Element 'P_17': wartość '12,50' nie jest poprawną liczbą dziesiętną zgodną z typem "
                    "TKwotowy, oczekiwano kropki jako separatora części dziesiętnej."),
                QStringLiteral("              ") + Consts::MarkMissing +
                    QStringLiteral(" Brak pliku jpk_03.xml"),
                QStringLiteral("              Nazwa miejscowości różni się") + Consts::MarkWarn},
            false);
        shots.save(&log, QStringLiteral("TRitchEditMessages"));
    }
    {
        QWidget owner;
        owner.resize(480, 420);
        auto *layout = new QVBoxLayout(&owner);
        // Without margins the viewer fills the whole 480 by 420 owner.
        layout->setContentsMargins(0, 0, 0, 0);
        // The owner is its parent and deletes it, so there is no delete here.
        auto *viewer = new THTMLViewerIECh(&owner);
        layout->addWidget(viewer);
        viewer->ViewHTML(QStringLiteral(
            "<html><body><h3 style='color:#142e16'>Nagłówek JPK_VAT</h3><table border='1' cellpadding='4'>"
            "<tr><td>NIP</td><td>5260001234</td></tr><tr><td>Okres</td><td>2018-01-01 – 2018-01-31</td></tr>"
            "<tr><td>Wariant</td><td>3</td></tr></table></body></html>"));
        shots.save(&owner, QStringLiteral("THTMLViewerIECh"));
        viewer->IEWebMenu()->popup(owner.mapToGlobal(QPoint(40, 40)));
        shots.save(viewer->IEWebMenu(), QStringLiteral("IEWebMenu"));
        viewer->IEWebMenu()->hide();
    }
    return 0;
}
