#include "cli/CliCommand.h"

#include "printing/OffscreenApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <pthread.h>
#include <thread>
#include <unistd.h>

int cliUsage(CliContext &ctx, const CliCommand &cmd) {
    ctx.err << "użycie: taliron-cli [--home FOLDER] " << cmd.name;
    if (*cmd.usage)
        ctx.err << ' ' << cmd.usage;
    ctx.err << Qt::endl;
    return ExitUsage;
}

namespace {
void printHelp(QTextStream &s) {
    s << "użycie: taliron-cli [--home FOLDER] [--version] POLECENIE [ARGUMENTY...]" << Qt::endl
      << "polecenia:" << Qt::endl;
    for (int i = 0; i < cliCommandCount(); ++i)
        s << "  " << cliCommands()[i].name << ' ' << cliCommands()[i].usage << Qt::endl;
}
// SIGTERM, SIGINT and SIGHUP are blocked in every thread (so the database
// engine's own handler never shuts the engine down under a running store)
// and taken by a thread of their own. A long command sees the request and
// stops at its next step, rolling back what it began; whatever still runs
// after a grace period ends as the signal would have ended it.
class TStopSignals {
public:
    // Must come before any other thread exists: threads inherit the mask.
    TStopSignals() {
        sigset_t set = quitSignals();
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        std::thread([this] { watch(); }).detach();
    }
    const std::atomic<int> *flag() const { return &signal_; }

private:
    static sigset_t quitSignals() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : {SIGTERM, SIGINT, SIGHUP})
            sigaddset(&set, sig);
        return set;
    }
    void watch() {
        const sigset_t set = quitSignals();
        int sig = 0;
        while (sigwait(&set, &sig) != 0) {
        }
        signal_ = sig;
        ::sleep(kGraceSeconds);
        _exit(128 + sig);
    }

    static constexpr unsigned kGraceSeconds = 10;
    std::atomic<int> signal_{0};
};
} // namespace

int main(int argc, char **argv) {
    static TStopSignals stopSignals; // outlives main: its thread reads it
    // Commands that write printouts (--pdf) paint, offscreen; the rest need
    // no more than the core application.
    bool paints = false;
    for (int i = 1; i < argc; ++i)
        paints = paints || std::strcmp(argv[i], "--pdf") == 0;
    const std::unique_ptr<QCoreApplication> application =
        paints ? makeOffscreenApplication(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication &app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("taliron-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TALIRON_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QStringList args = app.arguments().mid(1);
    QString home;
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString opt = args.takeFirst();
        if (opt == QLatin1String("--home") && !args.isEmpty()) {
            home = args.takeFirst();
        } else if (opt.startsWith(QLatin1String("--home="))) {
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
        CliContext ctx{args, home, out, err, stopSignals.flag()};
        try {
            const int rc = cmd.run(ctx);
            out.flush();
            err.flush();
            return rc;
        } catch (const std::exception &e) {
            out.flush();
            err << e.what() << Qt::endl;
            return ExitFailure;
        }
    }
    err << "Nieznane polecenie: " << name << Qt::endl;
    printHelp(err);
    return ExitUsage;
}
