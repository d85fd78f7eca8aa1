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

namespace {
const CliCommand kCommands[] = {
    {"initdb", "", cmdInitDb},
    {"db-check", "", cmdDbCheck},
    {"validate", "FILE...", cmdValidate},
    {"check", "FILE...", cmdCheck},
    {"merge", "-o OUT [--city TEXT] [--name TEXT] FILE...", cmdMerge},
    {"store", "[--allow-duplicate] FILE", cmdStore},
    {"list", "", cmdList},
    {"export", "ID OUT", cmdExport},
    {"render", "ID head|sum|vat7", cmdRender},
};
} // namespace

const CliCommand *cliCommands() {
    return kCommands;
}
int cliCommandCount() {
    return int(sizeof(kCommands) / sizeof(kCommands[0]));
}
