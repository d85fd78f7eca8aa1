#include "cli/CliCommand.h"

// Each subsystem's commands live in their own file.
int cmdInitDb(CliContext &ctx);
int cmdDbCheck(CliContext &ctx);

namespace {
const CliCommand kCommands[] = {
    {"initdb", "", cmdInitDb},
    {"db-check", "", cmdDbCheck},
};
} // namespace

const CliCommand *cliCommands() {
    return kCommands;
}
int cliCommandCount() {
    return int(sizeof(kCommands) / sizeof(kCommands[0]));
}
