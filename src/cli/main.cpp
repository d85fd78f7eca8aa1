// taliron-cli-full: every command. taliron-cli runs the XML commands itself
// and hands the rest to this program.
#include "cli/CliCommand.h"
#include "cli/StopSignals.h"

#include "printing/OffscreenApplication.h"

#include <QCoreApplication>

#include <cstring>
#include <memory>

int main(int argc, char **argv) {
    static TStopSignals stopSignals; // outlives main: its thread reads it
    // Commands that write printouts (--pdf) paint, offscreen; the rest need
    // no more than the core application.
    bool paints = false;
    for (int i = 1; i < argc; ++i)
        paints = paints || std::strcmp(argv[i], "--pdf") == 0;
    const std::unique_ptr<QCoreApplication> application =
        paints ? makeOffscreenApplication(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    return cliRun(*application, stopSignals.flag());
}
