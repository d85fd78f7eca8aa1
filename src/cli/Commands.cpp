/*
 * Builds the whole program's command table and hands it out as a pointer and a count. The table is
 * put together on the first call: two database commands, then the XML commands copied from their
 * own table, then the rest. Each entry joins a name, its usage text and the function that runs it,
 * so a new command needs both a declaration and an entry here.
 */
#include "cli/CliCommand.h"

#include <vector>

// Each subsystem's commands live in their own file.
int cmdInitDb(CliContext &ctx);
int cmdDbCheck(CliContext &ctx);
int cmdStore(CliContext &ctx);
int cmdList(CliContext &ctx);
int cmdExport(CliContext &ctx);
int cmdRender(CliContext &ctx);
int cmdSend(CliContext &ctx);
int cmdStatus(CliContext &ctx);
int cmdUpo(CliContext &ctx);
int cmdCerts(CliContext &ctx);
int cmdHistory(CliContext &ctx);
int cmdCorrect(CliContext &ctx);
int cmdKsefPending(CliContext &ctx);

namespace {
// In the order --help lists them.
const std::vector<CliCommand> &table() {
    // A local static is initialised once, even if threads race to the first call, and lives until
    // the program ends.
    static const std::vector<CliCommand> all = [] {
        std::vector<CliCommand> t = {{"initdb", "", cmdInitDb}, {"db-check", "", cmdDbCheck}};
        // Inserted here so that the XML commands come third in the listing; their usage texts are
        // kept in one place.
        t.insert(t.end(), xmlCliCommands(), xmlCliCommands() + xmlCliCommandCount());
        t.insert(t.end(),
                 {
                     {"store", "[--allow-duplicate] [--] PLIK", cmdStore},
                     {"list", "", cmdList},
                     {"export", "[--] ID WYNIK", cmdExport},
                     {"render", "[--pdf PLIK] [--] ID head|sum|vat7|decl", cmdRender},
                     {"send",
                      "[--test | --yes] [--cert P12 --pass-file F | --token ETYKIETA --pin-file F "
                      "[--module MODUL] | --auth PLIK] [--] ID|FILE\n"
                      "       send [--test] --export-unsigned PLIK | --import-signed PLIK [--yes] | "
                      "--cancel-signing [--] ID",
                      cmdSend},
                     {"status", "[--test] [--wait [SECONDS]] [--] ID|REF", cmdStatus},
                     {"upo", "[--xml OUT] [--pdf OUT] [--] ID", cmdUpo},
                     {"certs", "[--import PLIK --test|--production] [--]", cmdCerts},
                     {"history", "[--] ID", cmdHistory},
                     {"correct",
                      "ID [--parts both|registers|declaration] [--reason TEKST | --reason-file PLIK] "
                      "[--decl P_NN=WARTOŚĆ]... [--allow-duplicate] [--rows | --merge [--] PLIK...]",
                      cmdCorrect},
                     {"ksef-pending", "[--test] [--] [NIP] [RRRR-MM]", cmdKsefPending},
                 });
        return t;
    }();
    return all;
}
} // namespace

// The pointer stays valid because the vector is const once built and so cannot reallocate.
const CliCommand *cliCommands() {
    return table().data();
}
int cliCommandCount() {
    return int(table().size());
}
