// Shows the receipt window with a sample UPO, for trying its look and its
// dragging by hand (under Xvfb with xdotool, or on a desktop). Not a test.
// Usage: taliron-upo-window [PROGRAM_FOLDER] [WIDTH HEIGHT]
//        taliron-upo-window PROGRAM_FOLDER --pdf FILE   (the printout, no window)
#include "SubmissionTestSupport.h"

#include "shell/PathInit.h"
#include "store/dmJPK.h"
#include "submission_ui/frmShowUPO.h"

#include "printing/UpoReport.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    TPathInit paths(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    TdmJPK dm;
    TfrmShowUPO w(dm.Connection());
    const bool pdf = argc > 3 && qstrcmp(argv[2], "--pdf") == 0;
    if (argc > 3 && !pdf)
        w.resize(QString::fromLocal8Bit(argv[2]).toInt(), QString::fromLocal8Bit(argv[3]).toInt());
    w.Fill(QString::fromStdString(subtest::statusJson(200, "ok", subtest::upoXml())),
           QStringLiteral("Hurtownia Łącz & Syn Sp. z o.o."));
    if (pdf) {
        QString error;
        if (!TUpoReport::writePdf(TUpoReportFields::fromMemos(w.FillReport()),
                                  QString::fromLocal8Bit(argv[3]), &error)) {
            std::fprintf(stderr, "%s\n", error.toUtf8().constData());
            return 1;
        }
        return 0;
    }
    return w.exec();
}
