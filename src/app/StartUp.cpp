#include "app/StartUp.h"

#include "app/SingleInstance.h"
#include "app/frmMain.h"
#include "app/frmSplashTest.h"
#include "common/FolderLayout.h"
#include "shell/QuitSignals.h"
#include "uikit/Dialogs.h"
#include "uikit/Pictures.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QTranslator>

#include <csignal>
#include <exception>
#include <memory>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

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
// SIGTERM, SIGINT and SIGHUP close the program the normal way (views
// closed, data module disconnected). They stay blocked in every thread and
// are read from a signalfd in the event loop: a signal handler running in
// the program (ours, or the database engine's own, which would shut the
// engine down under the open window) leaves the embedded engine unable to
// detach at exit. Programs started from here get the signals unblocked
// again (SpawnDetached).
class TQuitOnSignal {
public:
    // Blocks the signals in this thread, so every thread started later
    // (Qt's, the engine's) has them blocked too: construct it first.
    TQuitOnSignal() {
        sigset_t set = quitSignals();
        pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~TQuitOnSignal() {
        delete notifier_;
        if (fd_ >= 0)
            ::close(fd_);
        // A signal that came in meanwhile ends the program now; it is
        // ending anyway.
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    TQuitOnSignal(const TQuitOnSignal &) = delete;
    TQuitOnSignal &operator=(const TQuitOnSignal &) = delete;

    // Starts reading the signals in the event loop (needs the application).
    void listen() {
        sigset_t set = quitSignals();
        fd_ = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
        if (fd_ < 0)
            return;
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, qApp); // goes with the application
        QObject::connect(notifier_, &QSocketNotifier::activated, [this] {
            signalfd_siginfo info;
            if (::read(fd_, &info, sizeof info) != sizeof info)
                return;
            if (TfrmMain *w = TfrmMain::instance())
                w->close();
            QApplication::quit();
        });
    }

private:
    sigset_t old_;
    int fd_ = -1;
    QPointer<QSocketNotifier> notifier_;
};
} // namespace

int RunTaliron(int &argc, char **argv, const TViewFactory &views) {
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

    const QStringList files = filesFromArgs(argc, argv);
    TSingleInstance single(
        QApplication::applicationFilePath(), nullptr,
        TFolderLayout::isInstalled(QFile::encodeName(QApplication::applicationDirPath()).toStdString()));
    if (!single.acquire(files))
        return 0;
    QObject::connect(&single, &TSingleInstance::activateRequested, &app, bringRunningCopyToFront);

    try {
        auto splash = std::make_unique<TfrmSplashTest>();
        splash->show();
        splash->repaint();
        QApplication::processEvents();

        const QString home = TPathInit::homeFromArgs(argc, argv);
        // A library loaded at run time finds the same program folder.
        if (!home.isEmpty())
            qputenv("TALIRON_HOME", QFile::encodeName(QDir(home).absolutePath()));
        quitOnSignal.listen();
        TStartUp started(home, views);
        splash.reset();
        if (!started.ok())
            return 1;
        started.mainWindow().show();
        const auto openFiles = [&started, &views](const QStringList &list) {
            TfrmMain &w = started.mainWindow();
            if (!views.openFiles || !w.JoinJpk())
                return;
            w.imgScalInActiveClick();
            views.openFiles(w.JoinJpk(), list);
        };
        QObject::connect(&single, &TSingleInstance::openRequested, &app, openFiles);
        if (!files.isEmpty())
            openFiles(files);
        if (const QString welcome = started.welcome(); !welcome.isEmpty())
            QTimer::singleShot(0, &started.mainWindow(),
                               [&started, welcome] { GetMessage(welcome, &started.mainWindow()); });
        return QApplication::exec();
    } catch (const std::exception &e) {
        qCritical("Taliron: %s", e.what());
        return 3;
    }
}

TStartUp::TStartUp(const QString &home, const TViewFactory &views)
    : paths_(home), firstStart_(paths_), mainWindow_(std::make_unique<TfrmMain>(views)) {
    if (!firstStart_.error().isEmpty())
        GetMessage(firstStart_.error(), mainWindow_.get());
    // What the start mended (a compaction cut short), and why the database
    // was refused (a full disk, a compaction running, another program
    // folder's database), before the program's own message.
    if (!dm_.notice().isEmpty())
        GetMessage(dm_.notice(), mainWindow_.get());
    if (!dm_.refusal().isEmpty() && !(dm_.isConnect() && dm_.isDBOK()))
        GetMessage(dm_.refusal(), mainWindow_.get());
    ok_ = mainWindow_->FormCreate(dm_.isConnect(), dm_.isDBOK());
}

TStartUp::~TStartUp() = default;
