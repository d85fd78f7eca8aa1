/*
 * Sends the library's warnings to a message box when someone can see one, and to UserNotice::note
 * otherwise. The sink that TWarningDialogs installs asks canShowDialogs first and only then moves
 * to the application's thread, so a worker may warn too.
 */
#include "signer_ui/DialogNotice.h"

#include "signer/UserNotice.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

namespace DialogNotice {

bool canShowDialogs() {
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void onGuiThread(const std::function<void()> &work) {
    QCoreApplication *app = QCoreApplication::instance();
    // A blocking queued call to the current thread would wait for itself forever, so work runs
    // directly here, as it does when no application exists.
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    // Blocking: the work runs this library's code, which must stay loaded
    // until it is done.
    QMetaObject::invokeMethod(
        app, [&work] { work(); }, Qt::BlockingQueuedConnection);
}

TWarningDialogs::TWarningDialogs() {
    UserNotice::setWarnSink([](const QString &title, const QString &text) {
        if (!canShowDialogs()) {
            UserNotice::note(text);
            return;
        }
        onGuiThread([&] { QMessageBox::warning(QApplication::activeWindow(), title, text); });
    });
}

TWarningDialogs::~TWarningDialogs() {
    UserNotice::setWarnSink({});
}

} // namespace DialogNotice
