#pragma once

#include <QString>

// A new, unused file name for work files. The file is created empty at once
// (atomically, so no other program or call gets the same name) and left for
// the caller, who overwrites and later deletes it. Empty on failure.
//   TTempFileName::Create(sPathTMP, "temp", ".xml") -> ".../tempA1b2C3.xml"
class TTempFileName {
public:
    static QString Create(const QString &folder, const QString &prefix, const QString &suffix);
};
