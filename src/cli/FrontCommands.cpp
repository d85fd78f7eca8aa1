#include "cli/CliCommand.h"

// The commands taliron-cli runs itself (CmdXml.cpp); the usage texts are
// the same as in the whole table (Commands.cpp).
int cmdValidate(CliContext &ctx);
int cmdCheck(CliContext &ctx);
int cmdMerge(CliContext &ctx);

namespace {
const CliCommand kCommands[] = {
    {"validate", "PLIK...", cmdValidate},
    {"check", "PLIK...", cmdCheck},
    {"merge", "-o WYNIK [--city TEKST] [--name TEKST] PLIK...", cmdMerge},
};
} // namespace

const CliCommand *cliCommands() {
    return kCommands;
}
int cliCommandCount() {
    return int(sizeof(kCommands) / sizeof(kCommands[0]));
}
