#pragma once

#include "uikit/PolishTranslations.h"

#include "app/FirstStart.h"
#include "app/ViewFactory.h"
#include "shell/PathInit.h"
#include "store/dmJPK.h"

#include <QString>

#include <memory>

class TfrmMain;

// The start in one go, as the order of the start describes it: the program
// folders, the data module (connection and schema upgrade), the main window
// with its views. ok() is false when the database refused; the reason has
// then been given to the user and the views were never made. The objects
// live as long as this one. (The program itself starts with TProgramStart:
// the same steps, the window first and the database off the GUI thread.)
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
