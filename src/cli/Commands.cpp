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
    static const std::vector<CliCommand> all = [] {
        std::vector<CliCommand> t = {{"initdb", "", cmdInitDb}, {"db-check", "", cmdDbCheck}};
        t.insert(t.end(), xmlCliCommands(), xmlCliCommands() + xmlCliCommandCount());
        t.insert(t.end(),
                 {
                     {"store", "[--allow-duplicate] PLIK", cmdStore},
                     {"list", "", cmdList},
                     {"export", "ID WYNIK", cmdExport},
                     {"render", "ID head|sum|vat7|decl", cmdRender},
                     {"send", "ID|FILE [--test | --yes] [--cert P12 --pass-file F]", cmdSend},
                     {"status", "ID|REF [--test] [--wait [SECONDS]]", cmdStatus},
                     {"upo", "ID [--xml OUT] [--pdf OUT]", cmdUpo},
                     {"certs", "[--import PLIK --test|--production]", cmdCerts},
                     {"history", "ID", cmdHistory},
                     {"correct",
                      "ID [--parts both|registers|declaration] [--reason TEKST | --reason-file PLIK] "
                      "[--rows PLIK... | --merge PLIK...] [--decl P_NN=WARTOŚĆ]... [--allow-duplicate]",
                      cmdCorrect},
                     {"ksef-pending", "[NIP] [RRRR-MM] [--test]", cmdKsefPending},
                 });
        return t;
    }();
    return all;
}
} // namespace

const CliCommand *cliCommands() {
    return table().data();
}
int cliCommandCount() {
    return int(table().size());
}
