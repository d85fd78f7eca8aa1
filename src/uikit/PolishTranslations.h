#pragma once

class QTranslator;

// Qt's own texts (print preview and print dialogs, standard buttons, the
// edit fields' context menus, file sizes) in Polish, from Qt's Polish
// catalogue beside the program ("translations") or where Qt keeps its
// translations; Polish as the default locale for dates and numbers, without
// digit grouping, so keys and amounts read as stored. Returns the installed
// translator (owned by the application), or null when the catalogue is
// missing.
QTranslator *InstallPolishTranslations();
