// taliron-cli: checking and merging files needs libxml2 and Qt's core only,
// so those commands run here, in a program that starts in a fraction of the
// time the whole one takes to load its libraries (the database client,
// curl, the signing and printing libraries). Any other command, option or
// mistake goes, unchanged, to taliron-cli-full beside this program.
#include "cli/CliCommand.h"
#include "cli/StopSignals.h"

#include <QCoreApplication>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

// This program's table: the XML commands alone.
const CliCommand *cliCommands() {
    return xmlCliCommands();
}
int cliCommandCount() {
    return xmlCliCommandCount();
}

namespace {
// Whether argv names, after any --home, a command of this program.
bool servedHere(int argc, char **argv) {
    int i = 1;
    while (i < argc && std::strncmp(argv[i], "--", 2) == 0) {
        if (std::strcmp(argv[i], "--") == 0) {
            ++i;
            break;
        }
        if (std::strcmp(argv[i], "--home") == 0 && i + 1 < argc)
            i += 2;
        else if (std::strncmp(argv[i], "--home=", 7) == 0)
            ++i;
        else
            return false;
    }
    if (i >= argc)
        return false;
    for (int c = 0; c < cliCommandCount(); ++c)
        if (std::strcmp(argv[i], cliCommands()[c].name) == 0)
            return true;
    return false;
}

int forwardToFull(char **argv) {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string full = "taliron-cli-full";
    if (n > 0) {
        self[n] = '\0';
        const char *slash = std::strrchr(self, '/');
        full = std::string(self, size_t(slash ? slash - self + 1 : 0)) + full;
    }
    execv(full.c_str(), argv);
    // In the user's words, not the C library's English.
    const int why = errno;
    if (why == ENOENT)
        std::fprintf(stderr, "Nie można uruchomić %s: nie ma takiego pliku w folderze programu\n",
                     full.c_str());
    else if (why == EACCES)
        std::fprintf(stderr, "Nie można uruchomić %s: brak uprawnień do uruchomienia pliku\n", full.c_str());
    else
        std::fprintf(stderr, "Nie można uruchomić %s (błąd systemu nr %d)\n", full.c_str(), why);
    return ExitFailure;
}
} // namespace

int main(int argc, char **argv) {
    // Before anything else: the signal mask set below would pass to the
    // program started in this one's place.
    if (!servedHere(argc, argv))
        return forwardToFull(argv);
    static TStopSignals stopSignals; // outlives main: its thread reads it
    QCoreApplication app(argc, argv);
    return cliRun(app, stopSignals.flag());
}
