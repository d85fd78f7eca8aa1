#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <atomic>

// Exit codes of taliron-cli.
enum CliExit { ExitOk = 0, ExitRefused = 1, ExitUsage = 2, ExitFailure = 3 };

// What a command receives: its arguments (after the command name), the
// program folder given by --home (empty: TALIRON_HOME or the executable's
// folder) and the two output streams.
struct CliContext {
    QStringList args;
    QString home;
    QTextStream &out;
    QTextStream &err;
    // Set to the signal (SIGTERM, SIGINT, SIGHUP) that asked the program to
    // stop; a long command checks it between its steps.
    const std::atomic<int> *stop = nullptr;

    int stopSignal() const { return stop ? stop->load() : 0; }
};

struct CliCommand {
    const char *name;
    const char *usage; // shown by --help and on a usage error
    int (*run)(CliContext &ctx);
};

// The command table: Commands.cpp in taliron-cli-full, FrontMain.cpp (the
// XML commands alone) in taliron-cli.
const CliCommand *cliCommands();
int cliCommandCount();
// validate, check and merge (CmdXml.cpp), which both tables hold.
const CliCommand *xmlCliCommands();
int xmlCliCommandCount();

// The table's entry of a command by its name.
const CliCommand &cliCommand(const char *name);

// Prints "użycie: taliron-cli COMMAND USAGE" to err and returns ExitUsage.
int cliUsage(CliContext &ctx, const CliCommand &cmd);

class QCoreApplication;
// Reads the options and runs the command the arguments name (CliRun.cpp).
int cliRun(QCoreApplication &app, const std::atomic<int> *stop);
