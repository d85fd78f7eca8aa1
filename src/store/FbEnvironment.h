#pragma once

#include <QString>

// Where the embedded Firebird engine keeps its lock and temporary files.
namespace FbEnvironment {
// Points FIREBIRD_LOCK and FIREBIRD_TMP at folder (unless the environment
// already names them). Must run before the engine's first use in the process.
void useFolder(const QString &folder);
} // namespace FbEnvironment
