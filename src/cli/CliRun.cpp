/*
 * Turns the program's arguments into one command run and its result into an exit code. Options
 * before the command name are consumed first, then the name is looked up in the command table and
 * the rest goes to the command in a CliContext. Both text streams live in cliRun for the whole
 * run, and exceptions a command lets through end there as a message and a code.
 */
#include "cli/CliCommand.h"

#include "common/Error.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <exception>

int cliUsage(CliContext &ctx, const CliCommand &cmd) {
    ctx.err << "użycie: taliron-cli [--home FOLDER] " << cmd.name;
    // The usage text may be empty but not null, since its first character is read here.
    if (*cmd.usage)
        ctx.err << ' ' << cmd.usage;
    ctx.err << Qt::endl;
    return ExitUsage;
}

const CliCommand &cliCommand(const char *name) {
    for (int i = 0; i < cliCommandCount(); ++i)
        if (qstrcmp(cliCommands()[i].name, name) == 0)
            return cliCommands()[i];
    // An unknown name yields the first entry, so the reference is valid as long as the table holds
    // one.
    return cliCommands()[0];
}

namespace {
void printHelp(QTextStream &s) {
    s << "użycie: taliron-cli [--home FOLDER] [--version] [--] POLECENIE [ARGUMENTY...]" << Qt::endl
      << "polecenia:" << Qt::endl;
    for (int i = 0; i < cliCommandCount(); ++i)
        s << "  " << cliCommands()[i].name << ' ' << cliCommands()[i].usage << Qt::endl;
    s << "„--” kończy opcje: plik, którego nazwa zaczyna się od „-”, podaj po nim (merge -o WYNIK -- "
         "-plik.xml)."
      << Qt::endl;
}
} // namespace

int cliRun(QCoreApplication &app, const std::atomic<int> *stop) {
    QCoreApplication::setApplicationName(QStringLiteral("taliron-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TALIRON_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QStringList args = app.arguments().mid(1);
    QString home;
    // The loop stops at the first argument without a leading "--"; what follows belongs to the
    // command, even if it looks like an option.
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString opt = args.takeFirst();
        if (opt == QLatin1String("--")) {
            break;
        } else if (opt == QLatin1String("--home") && !args.isEmpty()) {
            home = args.takeFirst();
        } else if (opt.startsWith(QLatin1String("--home="))) {
            // "--home=" is 7 characters long, so "--home=/srv/t" leaves "/srv/t".
            home = opt.mid(7);
        } else if (opt == QLatin1String("--version")) {
            out << "taliron-cli " << TALIRON_VERSION << Qt::endl;
            return ExitOk;
        } else if (opt == QLatin1String("--help")) {
            printHelp(out);
            return ExitOk;
        } else {
            err << "Nieznana opcja: " << opt << Qt::endl;
            printHelp(err);
            return ExitUsage;
        }
    }
    if (args.isEmpty()) {
        printHelp(err);
        return ExitUsage;
    }
    // A library loaded at run time finds the same program folder.
    if (!home.isEmpty())
        qputenv("TALIRON_HOME", QFile::encodeName(QDir(home).absolutePath()));
    const QString name = args.takeFirst();
    for (int i = 0; i < cliCommandCount(); ++i) {
        const CliCommand &cmd = cliCommands()[i];
        if (name != QLatin1String(cmd.name))
            continue;
        CliContext ctx{args, home, out, err, stop};
        try {
            const int rc = cmd.run(ctx);
            out.flush();
            err.flush();
            return rc;
        } catch (const TError &e) {
            // The boundary of every command: the message as it stands, and
            // a refusal's or a failure's exit code.
            out.flush();
            err << e.what() << Qt::endl;
            return e.refused() ? ExitRefused : ExitFailure;
        } catch (const std::exception &e) {
            // Buffered results go out before the message, which keeps the two streams in order on
            // a terminal.
            out.flush();
            err << e.what() << Qt::endl;
            return ExitFailure;
        }
    }
    err << "Nieznane polecenie: " << name << Qt::endl;
    printHelp(err);
    return ExitUsage;
}
