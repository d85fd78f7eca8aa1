// Saves PNGs of the print options window, the preview with the receipt and
// the receipt page itself, plus the receipt as PDF, for reviewing the look
// (run by scripts/screenshots.sh under Xvfb, or offscreen; not a test):
//   taliron-printing-screenshots OUTPUT_DIR
//   taliron-printing-screenshots --live     the options window for a receipt,
//                                           with the real dialogs, to try by hand

#include "PrintingTestSupport.h"
#include "common/Screenshots.h"

#include "printing/ReportPainter.h"
#include "printing/UpoReport.h"
#include "printing_ui/frmDeklaracjaNowaDruk.h"
#include "printing_ui/frmDrukPodglad.h"

#include "shell/PathInit.h"
#include "uikit/PolishTranslations.h"
#include "uikit/ScriptedDialogs.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>

namespace {
TScreenshots shots;

// The page as paper, 150 dots per inch.
void savePage(const TReport &report, const QString &name) {
    const double k = 150 / 25.4;
    const TReportPage &page = report.pages.at(0);
    const QSizeF mm = page.layout().fullRect(QPageLayout::Millimeter).size();
    QImage img(qRound(mm.width() * k), qRound(mm.height() * k), QImage::Format_RGB32);
    img.setDotsPerMeterX(qRound(k * 1000));
    img.setDotsPerMeterY(qRound(k * 1000));
    img.fill(Qt::white);
    QPainter p(&img);
    p.translate(page.margins.left() * k, page.margins.top() * k);
    TReportPainter::paintPage(p, report, page, k, k);
    p.end();
    const QString file = shots.file(name);
    img.save(file);
    shots.said(file);
}
} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallPolishTranslations(); // Qt's own texts as the program shows them
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    if (argc > 1 && QByteArray(argv[1]) == "--live") {
        TPathInit paths; // TALIRON_HOME or the program's folder
        TfrmDeklaracjaNowaDruk w;
        w.DodajRaport(TUpoReport::build(sampleUpo()));
        return w.exec() == QDialog::Accepted ? 0 : 1;
    }
    shots.setFolder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots"));
    QTemporaryDir home;
    TPathInit paths(home.path());
    TScriptedDialogs dialogs;
    TDialogsScope scope(&dialogs);

    const TReport upo = TUpoReport::build(sampleUpo());
    savePage(upo, QStringLiteral("upo-strona"));
    const QString pdf = shots.folder() + QStringLiteral("/upo.pdf");
    if (TUpoReport::writePdf(sampleUpo(), pdf))
        shots.said(pdf);
    {
        TfrmDeklaracjaNowaDruk w;
        w.DodajRaport(upo);
        shots.save(&w, QStringLiteral("frmDeklaracjaNowaDruk-upo"));

        // The preview as "Podgląd" opens it.
        dialogs.onExec = [](QDialog *d) {
            if (auto *p = qobject_cast<TfrmDrukPodglad *>(d)) {
                shots.save(p, QStringLiteral("frmDrukPodglad-upo"));
                p->Zoom100Click();
                shots.save(p, QStringLiteral("frmDrukPodglad-upo-100"));
            }
            return int(QDialog::Rejected);
        };
        w.PokazPodglad();
        dialogs.onExec = nullptr;
    }
    {
        TfrmDeklaracjaNowaDruk w;
        w.DodajRaport(testReport(5));
        shots.save(&w, QStringLiteral("frmDeklaracjaNowaDruk-5-stron"));
    }
    {
        TfrmDeklaracjaNowaDruk w;
        w.DodajRaport(testReport(2, QStringLiteral("Deklaracja VAT-7")));
        w.DodajRaport(upo);
        shots.save(&w, QStringLiteral("frmDeklaracjaNowaDruk-komplet"));
    }
    return 0;
}
