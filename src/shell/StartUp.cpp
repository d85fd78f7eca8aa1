/*
 * Starts the program and runs it to its exit code. A copy that cannot acquire the single-instance
 * mark ends at once with 0; otherwise a splash window covers the set-up of paths, database and
 * main window. A failed FormCreate() gives 1, a standard exception 3.
 */
#include "shell/StartUp.h"

#include "shell/PathInit.h"
#include "shell/SingleInstance.h"
#include "shell/frmMain.h"
#include "shell/frmSplashTest.h"
#include "store/dmJPK.h"

#include <QApplication>
#include <QDebug>

#include <exception>
#include <memory>

namespace {
void bringRunningCopyToFront() {
    // Before the main window is visible, a modal window may be the only thing to raise.
    if (TfrmMain *w = TfrmMain::instance(); w && w->isVisible()) {
        w->bringToFront();
    } else if (QWidget *modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}
} // namespace

int RunTaliron(int &argc, char **argv, const TViewFactory &views) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Taliron"));
    QApplication::setApplicationVersion(QStringLiteral(TALIRON_VERSION));

    TSingleInstance single(QApplication::applicationFilePath());
    if (!single.acquire())
        return 0;
    QObject::connect(&single, &TSingleInstance::activateRequested, &app, bringRunningCopyToFront);

    try {
        auto splash = std::make_unique<TfrmSplashTest>();
        splash->show();
        // Painted at once, because the set-up below keeps the event loop from running.
        splash->repaint();
        QApplication::processEvents();

        TPathInit paths(TPathInit::homeFromArgs(argc, argv));
        TdmJPK dm;
        // Declared after paths and dm, so the window is destroyed before them.
        auto mainWindow = std::make_unique<TfrmMain>(views);
        const bool ok = mainWindow->FormCreate(dm.isConnect(), dm.isDBOK());
        splash.reset();
        if (!ok)
            return 1;
        mainWindow->show();
        return QApplication::exec();
    } catch (const std::exception &e) {
        qCritical("Taliron: %s", e.what());
        return 3;
    }
}
