#include "cli/CliCommand.h"

#include "shell/Consts.h"
#include "shell/PathInit.h"
#include "store/DatabaseCreator.h"
#include "store/dmJPK.h"

int cmdInitDb(CliContext &ctx) {
    if (!ctx.args.isEmpty())
        return cliUsage(ctx, cliCommands()[0]);
    TPathInit paths(ctx.home);
    TDatabaseCreator creator(paths.sPathSQL, paths.sPathFB, paths.sPathINI, paths.sPathEXE);
    switch (creator.create()) {
    case TDatabaseCreator::Result::Created:
        ctx.out << "Utworzono bazę danych: " << creator.databaseFile() << Qt::endl;
        return ExitOk;
    case TDatabaseCreator::Result::AlreadyExists:
        ctx.out << "Baza danych już istnieje: " << creator.databaseFile() << Qt::endl;
        return ExitOk;
    case TDatabaseCreator::Result::Failed:
        break;
    }
    ctx.err << creator.error() << Qt::endl;
    return ExitFailure;
}

int cmdDbCheck(CliContext &ctx) {
    if (!ctx.args.isEmpty())
        return cliUsage(ctx, cliCommands()[1]);
    TPathInit paths(ctx.home);
    TdmJPK dm;
    if (!dm.isConnect()) {
        ctx.err << Consts::MsgNoConnection << Qt::endl;
        if (!dm.lastError().isEmpty())
            ctx.err << "Przyczyna: " << dm.lastError() << Qt::endl;
        return ExitFailure;
    }
    if (!dm.isDBOK()) {
        ctx.err << Consts::MsgUpgradeFailed << Qt::endl;
        for (const QString &f : dm.upgradeFailures())
            ctx.err << "  " << f << Qt::endl;
        return ExitFailure;
    }
    for (const QString &f : dm.upgradeFailures())
        ctx.out << "Uwaga: " << f << Qt::endl;
    ctx.out << "Baza danych jest gotowa: " << paths.sPathEXE << "TALIRON.GDB" << Qt::endl;
    return ExitOk;
}
