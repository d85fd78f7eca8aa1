#pragma once

#include "cli/CliCommand.h"

class TdmJPK;

// What a command that works on the database says when it cannot: the
// document commands add the data module's notes and the upgrade's refusal,
// the gateway commands only the reason the connection failed.
enum class CliReadyReport { WithNotes, ConnectionOnly };

// Whether the data module is connected and up to date; otherwise the
// messages go to ctx.err and the command stops.
bool cliReady(CliContext &ctx, const TdmJPK &dm, CliReadyReport report);

// A stored document's key: a whole number above 0.
bool cliParseKey(const QString &text, int &key);
