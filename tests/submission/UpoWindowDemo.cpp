// Shows the receipt window with a sample UPO, for trying its look and its
// dragging by hand (under Xvfb with xdotool, or on a desktop). Not a test.
// Usage: taliron-upo-window [PROGRAM_FOLDER] [WIDTH HEIGHT]
//        taliron-upo-window PROGRAM_FOLDER --pdf FILE   (the printout, no window)
#include "SubmissionTestSupport.h"

#include "shell/PathInit.h"
#include "store/dmJPK.h"
#include "submission/frmShowUPO.h"

#include <QApplication>
#include <QPrinter>
#include <QTextDocument>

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
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromLocal8Bit(argv[3]));
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        QTextDocument doc;
        doc.setHtml(w.ReportHtml());
        doc.print(&printer);
        return 0;
    }
    return w.exec();
}
