#pragma once

#include <QString>

// Where the embedded Firebird engine keeps its lock and temporary files,
// and how it runs. Must be set up before the engine's first use in the
// process; later calls change nothing.
namespace FbEnvironment {
// Points FIREBIRD_LOCK and FIREBIRD_TMP at folder (unless the environment
// already names them) and gives the engine a root folder of its own
// (folder/engine/) whose firebird.conf selects SuperClassic, so that the
// program, taliron-cli and gbak can open the database at the same time.
// The root links to the system engine's plugins and messages.
void useFolder(const QString &folder);

// The folder the engine of this process keeps its lock files in.
QString lockFolder();

// The system engine's folder (plugins/, intl/, firebird.msg), or empty.
QString systemRoot();
} // namespace FbEnvironment
