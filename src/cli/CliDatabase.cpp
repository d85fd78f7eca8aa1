/*
 * Prints why the database cannot be used, connection before upgrade state, and parses document
 * keys.
 */
#include "cli/CliDatabase.h"

#include "shell/Consts.h"
#include "store/dmJPK.h"

bool cliReady(CliContext &ctx, const TdmJPK &dm, CliReadyReport report) {
    const bool notes = report == CliReadyReport::WithNotes;
    if (notes && !dm.notice().isEmpty())
        ctx.err << dm.notice() << Qt::endl;
    if (!dm.isConnect()) {
        ctx.err << Consts::MsgNoConnection << Qt::endl;
        if (!dm.lastError().isEmpty())
            ctx.err << "Przyczyna: " << dm.lastError() << Qt::endl;
        return false;
    }
    if (!dm.isDBOK()) {
        ctx.err << Consts::MsgUpgradeFailed << Qt::endl;
        // The refusal depends on the report kind; the connection's own reason above does not.
        if (notes && !dm.refusal().isEmpty())
            ctx.err << "Przyczyna: " << dm.refusal() << Qt::endl;
        return false;
    }
    return true;
}

bool cliParseKey(const QString &text, int &key) {
    bool ok = false;
    // toInt leaves 0 on failure, so "12a", "0" and "3000000000" (past int) all give false.
    key = text.toInt(&ok);
    return ok && key > 0;
}
