#pragma once

#include "shell/ViewFactory.h"

// The program: one running copy per executable file (a second start brings
// the first to the front and ends with 0 before any window), the splash
// window, the program folders (--home DIR / TALIRON_HOME), the data module
// with its schema upgrade, the main window, the message loop. Returns the
// exit code: 0 after a normal close, 1 when the database refused.
int RunTaliron(int &argc, char **argv, const TViewFactory &views);

class QTranslator;

// Qt's own texts (print preview and print dialogs, standard buttons, the
// edit fields' context menus, file sizes) in Polish, from Qt's Polish
// catalogue beside the program ("translations") or where Qt keeps its
// translations; Polish as the default locale for dates and numbers, without
// digit grouping, so keys and amounts read as stored. Returns the installed
// translator (owned by the application), or null when the catalogue is
// missing.
QTranslator *InstallPolishTranslations();
