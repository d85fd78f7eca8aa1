#include "cli/CliCommand.h"

// Each subsystem's commands live in their own file.
int cmdInitDb(CliContext &ctx);
int cmdDbCheck(CliContext &ctx);
int cmdValidate(CliContext &ctx);
int cmdCheck(CliContext &ctx);
int cmdMerge(CliContext &ctx);
int cmdStore(CliContext &ctx);
int cmdList(CliContext &ctx);
int cmdExport(CliContext &ctx);
int cmdRender(CliContext &ctx);
int cmdSend(CliContext &ctx);
int cmdStatus(CliContext &ctx);
int cmdUpo(CliContext &ctx);

namespace {
const CliCommand kCommands[] = {
    {"initdb", "", cmdInitDb},
    {"db-check", "", cmdDbCheck},
    {"validate", "PLIK...", cmdValidate},
    {"check", "PLIK...", cmdCheck},
    {"merge", "-o WYNIK [--city TEKST] [--name TEKST] PLIK...", cmdMerge},
    {"store", "[--allow-duplicate] PLIK", cmdStore},
    {"list", "", cmdList},
    {"export", "ID WYNIK", cmdExport},
    {"render", "ID head|sum|vat7", cmdRender},
    {"send", "ID|FILE [--test] [--cert P12 --pass-file F]", cmdSend},
    {"status", "ID|REF [--test] [--wait [SECONDS]]", cmdStatus},
    {"upo", "ID [--xml OUT] [--pdf OUT]", cmdUpo},
};
} // namespace

const CliCommand *cliCommands() {
    return kCommands;
}
int cliCommandCount() {
    return int(sizeof(kCommands) / sizeof(kCommands[0]));
}
