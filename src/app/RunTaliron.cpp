#include "app/RunTaliron.h"

#include "app/LoadViewModule.h"
#include "app/ProgramStart.h"
#include "app/QuitOnSignal.h"
#include "app/SingleInstance.h"
#include "app/frmMain.h"
#include "common/FolderLayout.h"
#include "uikit/Pictures.h"
#include "uikit/PolishTranslations.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>

#include <exception>

namespace {
// The files among the arguments (what the desktop passes for "open with"),
// as absolute paths; --home and its folder are not files.
QStringList filesFromArgs(int argc, char **argv) {
    QStringList files;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--home"))
            ++i;
        else if (!a.startsWith(QLatin1Char('-')))
            files << QFileInfo(a).absoluteFilePath();
    }
    return files;
}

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
    // The desktop entry of the package, and the icon it shows in the menu.
    QGuiApplication::setDesktopFileName(QStringLiteral("pl.taliron.Taliron"));
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(Pictures::appIcon(size)));
    QApplication::setWindowIcon(icon);
    InstallPolishTranslations();

    QStringList files = filesFromArgs(argc, argv);
    TSingleInstance single(
        QApplication::applicationFilePath(), nullptr,
        TFolderLayout::isInstalled(QFile::encodeName(QApplication::applicationDirPath()).toStdString()));
    if (!single.acquire(files))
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
        // Files to open (from the command line, or a later start's) go into
        // the merge view once the views are there.
        QObject::connect(&single, &TSingleInstance::openRequested, &app,
                         [&start, &files](const QStringList &more) {
                             if (start.isDone())
                                 start.mainWindow().openFiles(more);
                             else
                                 files += more;
                         });
        QObject::connect(&start, &TProgramStart::finished, &app, [&start, &files](int code) {
            // Refused, failed, or closed while the database was being opened.
            if (code != 0 || !start.mainWindow().isVisible()) {
                QApplication::exit(code);
                return;
            }
            if (!files.isEmpty())
                start.mainWindow().openFiles(std::exchange(files, {}));
        });
        start.start();
        return QApplication::exec();
    } catch (const std::exception &e) {
        qCritical("Taliron: %s", e.what());
        return 3;
    }
}
