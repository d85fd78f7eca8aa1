// The child of the kill tests: sends one stored document the way the send
// view and taliron-cli do, and kills itself (SIGKILL, no tidying up) right
// after the given stage completed.
//   taliron-send-child HOME ID STAGE [--test]
#include "shell/PathInit.h"
#include "store/DocumentClaim.h"
#include "store/dmJPK.h"
#include "submission/CodeAndSendDoc.h"
#include "submission/GatewaySettings.h"
#include "submission/SendOne.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    const int id = args[2].toInt();
    const int stage = args[3].toInt();
    const bool test = args.contains(QStringLiteral("--test"));
    TPathInit paths(args[1]);
    TdmJPK dm;
    if (!dm.isDBOK())
        return 3;
    const TGatewaySettings settings = TGatewaySettings::load(paths.sPathEXE);
    TCodeAndSendDoc pipeline(settings, TCodeAndSendDoc::DefaultWorkFolder(dm.Connection().databaseName()));
    pipeline.setFaultHook([stage](const TSendState &s) {
        if (s.stage == stage)
            std::raise(SIGKILL);
    });
    TDocumentClaim claim(dm.Connection());
    TSendOne one(dm.Connection(), pipeline, settings, claim);
    const TSendOne::TResult r = one.Send(id, test);
    for (const TLogLine &l : r.lines)
        std::printf("%s\n", l.text.toUtf8().constData());
    return r.sent ? 0 : 1;
}
