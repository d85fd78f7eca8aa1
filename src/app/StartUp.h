#pragma once

#include "uikit/PolishTranslations.h"

#include "app/FirstStart.h"
#include "app/ViewFactory.h"
#include "shell/PathInit.h"
#include "store/dmJPK.h"

#include <QString>

#include <memory>

class TfrmMain;

// The program's start once the application object is there: the program
// folders, the database of an installed program's first start, the data
// module (connection and schema upgrade), the main window with its views.
// ok() is false when the database refused; the reason has then been given
// to the user and the views were never made. The objects live as long as
// this one.
class TStartUp {
public:
    TStartUp(const QString &home, const TViewFactory &views);
    ~TStartUp();
    TStartUp(const TStartUp &) = delete;
    TStartUp &operator=(const TStartUp &) = delete;

    bool ok() const { return ok_; }
    TfrmMain &mainWindow() const { return *mainWindow_; }
    // Where the first start put the new database, for the user; else empty.
    QString welcome() const { return firstStart_.created() ? firstStart_.message() : QString(); }

private:
    TPathInit paths_;
    TFirstStart firstStart_;
    TdmJPK dm_;
    std::unique_ptr<TfrmMain> mainWindow_;
    bool ok_ = false;
};

// The program: one running copy per executable file (a second start brings
// the first to the front and ends with 0 before any window), the splash
// window, the program folders (--home DIR / TALIRON_HOME), the data module
// with its schema upgrade, the main window, the message loop. Returns the
// exit code: 0 after a normal close, 1 when the database refused.
int RunTaliron(int &argc, char **argv, const TViewFactory &views);

class QTranslator;
