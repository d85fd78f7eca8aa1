// A workstation for the server tests: claims or marks documents through the
// program's own classes, in a process of its own.
//
//   tal-claim-helper HOME claim ID...         prints each document it claimed
//   tal-claim-helper HOME mark ROUNDS ID...   the send view's marking: all
//                                             ticked, unticked, each toggled

#include "shell/PathInit.h"
#include "store/DocumentClaim.h"
#include "store/dmJPK.h"
#include "submission/WysylkaDB.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QThread>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTextStream out(stdout), err(stderr);
    if (args.size() < 3)
        return 2;
    TPathInit paths(args.takeFirst());
    const QString command = args.takeFirst();
    TdmJPK dm;
    if (!dm.isDBOK()) {
        err << "database: " << dm.lastError() << Qt::endl;
        return 3;
    }
    if (command == "claim") {
        TDocumentClaim claim(dm.Connection());
        for (const QString &id : args) {
            if (claim.claim(id.toInt()))
                out << id << Qt::endl;
            else if (!claim.error().isEmpty()) {
                err << claim.error() << Qt::endl;
                return 3;
            }
        }
        // The claims stay while the other workstation tries.
        QThread::msleep(500);
        return 0;
    }
    if (command == "mark") {
        const int rounds = args.takeFirst().toInt();
        QList<int> ids;
        for (const QString &id : args)
            ids << id.toInt();
        TWysylkaDB marks(dm.Connection());
        for (int r = 0; r < rounds; ++r) {
            bool ok = marks.Mark(r % 2 == 0 ? TWysylkaDB::ZaznaczAll : TWysylkaDB::OdznaczAll);
            for (int i = 0; ok && i < ids.size(); ++i)
                ok = marks.ToggleMark(ids[i]);
            if (!ok) {
                err << marks.errorText() << Qt::endl;
                return 3;
            }
        }
        return 0;
    }
    return 2;
}
