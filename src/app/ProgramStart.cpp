#include "app/ProgramStart.h"

#include "app/frmMain.h"
#include "app/frmSplashTest.h"
#include "shell/BackgroundTask.h"
#include "uikit/Dialogs.h"

#include <QEvent>
#include <QThread>
#include <QTimer>

#include <exception>

namespace {
// When the window gets no paint at all (minimised, a display that does not
// expose it), the rest starts anyway.
constexpr int kPaintWaitMs = 300;
} // namespace

TProgramStart::TProgramStart(const QString &home, TModuleLoader loader, QObject *parent)
    : QObject(parent), paths_(home), loader_(std::move(loader)) {}

TProgramStart::~TProgramStart() {
    // The work may still be loading or opening: it ends before anything it
    // uses goes.
    task_.reset();
    splash_.reset();
    mainWindow_.reset();
    module_.reset();
}

void TProgramStart::start() {
    mainWindow_ = std::make_unique<TfrmMain>(TViewFactory{}, nullptr, true);
    mainWindow_->installEventFilter(this);
    mainWindow_->show();
    // Drawn while the window manager maps the window: the first paint has
    // them all the same.
    mainWindow_->makeLook();
    mainWindow_->showStartState(OpeningText);
    QTimer::singleShot(kPaintWaitMs, this, &TProgramStart::windowShown);
}

bool TProgramStart::eventFilter(QObject *watched, QEvent *event) {
    if (watched == mainWindow_.get() && event->type() == QEvent::Paint) {
        mainWindow_->removeEventFilter(this);
        QTimer::singleShot(0, this, &TProgramStart::windowShown);
    }
    return QObject::eventFilter(watched, event);
}

void TProgramStart::windowShown() {
    if (task_)
        return;
    mainWindow_->removeEventFilter(this);
    // The libraries are mapped once the window is on the screen: loading
    // them beside its first paint would slow the paint down.
    task_ = std::make_unique<TBackgroundTask>();
    task_->start([this] { module_ = loader_(); }, [this] { moduleLoaded(); });
    // Meanwhile the splash over the window, the product's picture while the
    // database opens.
    if (mainWindow_->isVisible()) {
        splash_ = std::make_unique<TfrmSplashTest>();
        splash_->show();
        splash_->repaint();
    }
}

bool TProgramStart::failed(const QString &error) {
    if (error.isEmpty())
        return false;
    GetMessage(error, mainWindow_.get());
    finish(3);
    return true;
}

void TProgramStart::moduleLoaded() {
    if (failed(task_->error()))
        return;
    try {
        module_->prepare(paths_);
    } catch (const std::exception &e) {
        failed(QString::fromUtf8(e.what()));
        return;
    }
    QThread *gui = thread();
    task_->start([this, gui] { state_ = module_->openDatabase(gui); }, [this] { databaseOpened(); });
}

void TProgramStart::databaseOpened() {
    if (failed(task_->error()))
        return;
    // Closed while the database was being opened: nothing more to show.
    if (!mainWindow_->isVisible()) {
        finish(0);
        return;
    }
    // An error of a view's making ends the start here, told, as it would
    // have before the window (the event loop lets no exception through).
    bool ok = false;
    try {
        mainWindow_->setViews(module_->views(paths_));
        ok = state_.openMainWindow(*mainWindow_);
    } catch (const std::exception &e) {
        failed(QString::fromUtf8(e.what()));
        return;
    }
    finish(ok ? 0 : 1);
    if (ok && !state_.welcome.isEmpty())
        QTimer::singleShot(0, mainWindow_.get(), [this] { GetMessage(state_.welcome, mainWindow_.get()); });
}

void TProgramStart::finish(int exitCode) {
    splash_.reset();
    done_ = true;
    exitCode_ = exitCode;
    emit finished(exitCode);
}
