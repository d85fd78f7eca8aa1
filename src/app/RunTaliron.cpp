#include "app/RunTaliron.h"

#include "app/LoadViewModule.h"
#include "app/ProgramStart.h"
#include "app/QuitOnSignal.h"
#include "app/SingleInstance.h"
#include "app/frmMain.h"
#include "uikit/PolishTranslations.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <exception>

namespace {
void bringRunningCopyToFront() {
    if (TfrmMain *w = TfrmMain::instance(); w && w->isVisible()) {
        w->bringToFront();
    } else if (QWidget *modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}
} // namespace

int RunTaliron(int &argc, char **argv) {
    TQuitOnSignal quitOnSignal;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Taliron"));
    QApplication::setApplicationVersion(QStringLiteral(TALIRON_VERSION));
    InstallPolishTranslations();

    TSingleInstance single(QApplication::applicationFilePath());
    if (!single.acquire())
        return 0;
    QObject::connect(&single, &TSingleInstance::activateRequested, &app, bringRunningCopyToFront);

    try {
        const QString home = TPathInit::homeFromArgs(argc, argv);
        // A library loaded at run time finds the same program folder.
        if (!home.isEmpty())
            qputenv("TALIRON_HOME", QFile::encodeName(QDir(home).absolutePath()));
        quitOnSignal.listen();
        const QString moduleFile =
            QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(ViewModuleFile);
        TProgramStart start(home, [moduleFile] { return LoadViewModule(moduleFile); });
        QObject::connect(&start, &TProgramStart::finished, &app, [&start](int code) {
            // Refused, failed, or closed while the database was being opened.
            if (code != 0 || !start.mainWindow().isVisible())
                QApplication::exit(code);
        });
        start.start();
        return QApplication::exec();
    } catch (const std::exception &e) {
        qCritical("Taliron: %s", e.what());
        return 3;
    }
}
