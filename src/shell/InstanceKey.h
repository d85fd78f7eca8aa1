#pragma once

#include <QString>

// Name of the local server that marks a running copy of the program. Copies
// are told apart by the full path of the executable, compared without regard
// to letter case, so a copy in another folder runs on its own. perUser: an
// installed program serves every user of the computer, each with a database
// of their own, so each user's copy runs on its own too.
QString instanceServerName(const QString &executablePath, bool perUser = false);
