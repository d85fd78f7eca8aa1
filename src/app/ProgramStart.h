#pragma once

#include "app/DatabaseState.h"
#include "app/ViewModule.h"
#include "shell/PathInit.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class TBackgroundTask;
class TfrmMain;
class TfrmSplashTest;

// The program's start as the user sees it: the main window's frame with a
// line saying the database is being opened, and over it, once the frame is
// painted, the splash. Then the rest comes off the GUI thread: the view
// module is loaded (with the database, XML and network libraries),
// the data module connects and runs the schema upgrade; then, on the GUI
// thread, what the start mended and why the database was refused are
// told, the main window's creation handler refuses an unusable database
// with its message or makes the views (no view exists before the upgrade
// has finished), the tab the user chose meanwhile is shown, and the splash
// goes. finished() tells the outcome once.
class TProgramStart : public QObject {
    Q_OBJECT
public:
    // Makes the view module; runs on a worker thread and throws TError
    // when it cannot.
    using TModuleLoader = std::function<std::unique_ptr<TViewModule>()>;

    TProgramStart(const QString &home, TModuleLoader loader, QObject *parent = nullptr);
    // Waits for work in flight; the views go before the data module.
    ~TProgramStart() override;
    TProgramStart(const TProgramStart &) = delete;
    TProgramStart &operator=(const TProgramStart &) = delete;

    // Shows the splash and the main window; the rest follows from the event
    // loop.
    void start();

    TfrmMain &mainWindow() const { return *mainWindow_; }
    TfrmSplashTest *splash() const { return splash_.get(); }
    const TPathInit &paths() const { return paths_; }
    TViewModule *module() const { return module_.get(); }
    // Whether the start is over (finished() has come).
    bool isDone() const { return done_; }
    int exitCode() const { return exitCode_; }

    // The main window's text while the database is being opened.
    static inline const QString OpeningText = QStringLiteral("Otwieranie bazy danych…");

signals:
    // 0: the views are there and the program runs; 1: the database was
    // refused, 3: the module could not be loaded or the start failed (the
    // user has been told in both cases); the program should then end with
    // the code. Also 0 when the main window was closed during the start.
    void finished(int exitCode);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void windowShown();
    void moduleLoaded();
    void databaseOpened();
    void finish(int exitCode);
    // Tells the error and ends the start with 3; false when there is none.
    bool failed(const QString &error);

    TPathInit paths_;
    TModuleLoader loader_;
    // They go in the reverse order: the task first (it waits for the work),
    // then the splash, the main window with its views, and last the module
    // with the data module.
    std::unique_ptr<TViewModule> module_;
    std::unique_ptr<TfrmMain> mainWindow_;
    std::unique_ptr<TfrmSplashTest> splash_;
    std::unique_ptr<TBackgroundTask> task_;
    TDatabaseState state_;
    bool done_ = false;
    int exitCode_ = 0;
};
