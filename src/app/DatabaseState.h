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

    // What the start mended and why the database was refused, then the
    // main window's creation handler (its own message and no views when
    // the database is not usable). False when the program must end.
    bool openMainWindow(TfrmMain &window) const;
};
