#include "cli/CliCommand.h"

int cmdInitDb(CliContext &ctx) {
    ctx.err << "not built yet" << Qt::endl;
    return ExitFailure;
}
int cmdDbCheck(CliContext &ctx) {
    ctx.err << "not built yet" << Qt::endl;
    return ExitFailure;
}
