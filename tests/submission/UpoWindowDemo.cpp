// Shows the receipt window with a sample UPO, for trying its look and its
// dragging by hand (under Xvfb with xdotool, or on a desktop). Not a test.
// Usage: taliron-upo-window [PROGRAM_FOLDER] [WIDTH HEIGHT]
#include "SubmissionTestSupport.h"

#include "shell/PathInit.h"
#include "store/dmJPK.h"
#include "submission/frmShowUPO.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    TPathInit paths(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    TdmJPK dm;
    TfrmShowUPO w(dm.Connection());
    if (argc > 3)
        w.resize(QString::fromLocal8Bit(argv[2]).toInt(), QString::fromLocal8Bit(argv[3]).toInt());
    w.Fill(QString::fromStdString(subtest::statusJson(200, "ok", subtest::upoXml())),
           QStringLiteral("Hurtownia Łącz & Syn Sp. z o.o."));
    return w.exec();
}
