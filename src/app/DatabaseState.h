#pragma once

#include <QString>

class TfrmMain;

// How far the data module got at the start, as the main window needs it:
// connected, upgraded, what the start mended and why the database was
// refused (both in Polish, for the user).
struct TDatabaseState {
    bool isConnect = false;
    bool isDBOK = false;
    QString notice;
    QString refusal;
    // An installed program's first start: why its database could not be
    // made, or where the new one is (said once the window is ready).
    QString startError;
    QString welcome;

    // What the start mended and why the database was refused, then the
    // main window's creation handler (its own message and no views when
    // the database is not usable). False when the program must end.
    bool openMainWindow(TfrmMain &window) const;
};
