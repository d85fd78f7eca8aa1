/*
 * Creates the program's database and checks an existing one. Both commands accept no arguments and
 * take their folders from the --home value in the context. The check goes in stages, each needing
 * the one before: connection, upgrade state, then the engine's own validation, for which this
 * process first closes its connection. Results and remarks go to out, progress and reasons for
 * failure to err.
 */
#include "cli/CliArgs.h"
#include "cli/CliCommand.h"

#include "shell/Consts.h"
#include "shell/PathInit.h"
#include "store/DatabaseCreator.h"
#include "store/DbSettings.h"
#include "store/DbValidation.h"
#include "store/dmJPK.h"

#include <QSqlQuery>

// A database that already exists counts as success, so the command can be repeated in a setup
// script without an error.
int cmdInitDb(CliContext &ctx) {
    const TCliArgs args(ctx.args, {});
    if (!args.ok())
        ctx.err << args.error() << Qt::endl;
    // The usage text is taken by position, so this command has to stay first in the table.
    if (!args.ok() || !args.operands().isEmpty())
        return cliUsage(ctx, cliCommands()[0]);
    TPathInit paths(ctx.home);
    TDatabaseCreator creator(paths.sPathSQL, paths.sPathFB, paths.sPathINI, paths.dataFolder(),
                             paths.systemFolder());
    const TDatabaseCreator::Result result = creator.create();
    if (!creator.notice().isEmpty())
        ctx.out << creator.notice() << Qt::endl;
    switch (result) {
    case TDatabaseCreator::Result::Created:
        ctx.out << "Utworzono bazę danych: " << creator.databaseFile() << Qt::endl;
        return ExitOk;
    case TDatabaseCreator::Result::AlreadyExists:
        ctx.out << "Baza danych już istnieje: " << creator.databaseFile() << Qt::endl;
        return ExitOk;
    // Leaves the switch for the error exit below, which only this result reaches.
    case TDatabaseCreator::Result::Failed:
        break;
    }
    ctx.err << creator.error() << Qt::endl;
    return ExitFailure;
}

// Reports the connection and upgrade state itself instead of calling cliReady, because it lists
// each upgrade failure and sends the data module's notice to out.
int cmdDbCheck(CliContext &ctx) {
    const TCliArgs args(ctx.args, {});
    if (!args.ok())
        ctx.err << args.error() << Qt::endl;
    // Taken by position again: this command has to be the table's second entry.
    if (!args.ok() || !args.operands().isEmpty())
        return cliUsage(ctx, cliCommands()[1]);
    TPathInit paths(ctx.home);
    TdmJPK dm;
    if (!dm.notice().isEmpty())
        ctx.out << dm.notice() << Qt::endl;
    if (!dm.isConnect()) {
        ctx.err << Consts::MsgNoConnection << Qt::endl;
        if (!dm.lastError().isEmpty())
            ctx.err << "Przyczyna: " << dm.lastError() << Qt::endl;
        return ExitFailure;
    }
    ctx.out << "Baza danych: " << dm.databaseName() << Qt::endl;
    if (!dm.isDBOK()) {
        ctx.err << Consts::MsgUpgradeFailed << Qt::endl;
        for (const QString &f : dm.upgradeFailures())
            ctx.err << "  " << f << Qt::endl;
        return ExitFailure;
    }
    // Failures can be listed even though the database counts as up to date; they are then remarks
    // and the check goes on.
    for (const QString &f : dm.upgradeFailures())
        ctx.out << "Uwaga: " << f << Qt::endl;

    // What a page takes, for the space a compaction would free.
    qint64 pageSize = 0;
    {
        // The inner block destroys the query before the connection is closed below. If the query
        // fails, pageSize stays 0 and the report simply gives no size.
        QSqlQuery q(dm.Connection());
        if (q.exec(QStringLiteral("SELECT MON$PAGE_SIZE FROM MON$DATABASE")) && q.next())
            pageSize = q.value(0).toLongLong();
    }
    // The engine's own check runs in another process, so this one lets go of
    // the file first (the lock stays: no compaction meanwhile).
    dm.Connection().close();
    const TDbSettings settings = TDbSettings::load(paths.sPathINI, paths.dataFolder(), paths.systemFolder());
    TDbValidation check(settings.host, settings.databaseFile, settings.password);
    // The engine reads every page: on a large database that takes a while.
    ctx.err << "Sprawdzanie bazy przez silnik, proszę czekać..." << Qt::endl;
    // False means the check could not be carried out; damage it found is reported separately
    // below.
    if (!check.run()) {
        ctx.err << Consts::MarkErr << " Nie można sprawdzić bazy narzędziem silnika: " << check.error()
                << Qt::endl;
        return ExitFailure;
    }
    if (!check.sweepError().isEmpty())
        ctx.out << "Uwaga: silnik nie uporządkował bazy przed sprawdzeniem: " << check.sweepError()
                << Qt::endl;
    if (!check.damage().isEmpty()) {
        ctx.err << Consts::MarkErr << " Sprawdzenie bazy przez silnik (" << check.method()
                << ") znalazło błędy:" << Qt::endl;
        for (const QString &f : check.damage())
            ctx.err << "  " << f << Qt::endl;
        // Alongside damage, leftover space is listed as a plain finding, without the reassurance
        // given further down.
        for (const QString &f : check.reclaimable())
            ctx.err << "  " << f << Qt::endl;
        return ExitFailure;
    }
    ctx.out << "Sprawdzenie bazy przez silnik (" << check.method() << "): nie znaleziono błędów." << Qt::endl;
    // Example: 200 pages of 8192 bytes are 1638400 bytes, shown as 1.6 MB. With a page count or
    // page size of 0 the phrase about shrinking is left out and the sentence still ends properly.
    if (!check.reclaimable().isEmpty()) {
        // Space a transaction that died left behind: no row is affected.
        const qint64 bytes = check.reclaimablePages() * pageSize;
        // The online check counts no pages: then no size is given.
        const QString shrink = bytes > 0 ? QStringLiteral(": plik zmniejszy się co najmniej o %1 MB")
                                               .arg(QString::number(double(bytes) / 1048576.0, 'f', 1))
                                         : QString();
        ctx.out
            << "Uwaga: przerwane zapisy (np. zapis zakończony awarią lub zamknięciem programu) zostawiły "
               "w pliku bazy nieużywane miejsce. To nie jest uszkodzenie: żadne dane nie zostały naruszone."
            << Qt::endl;
        // Either way the file gets smaller only by compaction; the difference is whether the space
        // can already be used again.
        if (check.released())
            ctx.out << "Silnik zwolnił to miejsce do ponownego użycia; po kompaktowaniu bazy (VivazizAZU)"
                    << shrink << "." << Qt::endl;
        else
            ctx.out << "Zwolni je kompaktowanie bazy (VivazizAZU)" << shrink << "." << Qt::endl;
        ctx.out << "Szczegóły: " << check.reclaimable().join(QStringLiteral("; ")) << Qt::endl;
    }
    ctx.out << "Baza danych jest gotowa: " << dm.databaseName() << Qt::endl;
    return ExitOk;
}
