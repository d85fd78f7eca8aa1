/*
 * Chooses between a dialog and standard error for messages, and moves dialog work to the
 * application's thread.
 */
#include "signer/UserNotice.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include <cstdio>

namespace UserNotice {

bool canShowDialogs() {
    // The cast fails for a missing application and for one without widgets, where a message box
    // cannot be made.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void onGuiThread(const std::function<void()> &work) {
    QCoreApplication *app = QCoreApplication::instance();
    // A blocking queued call to one's own thread would wait for itself forever, so the work runs
    // directly.
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    // Blocking: the work runs this library's code, which must stay loaded
    // until it is done.
    QMetaObject::invokeMethod(
        app, [&work] { work(); }, Qt::BlockingQueuedConnection);
}

void warn(const QString &title, const QString &text) {
    if (!canShowDialogs()) {
        note(text);
        return;
    }
    // Capturing by reference works because onGuiThread returns only after the dialog closes.
    onGuiThread([&] { QMessageBox::warning(QApplication::activeWindow(), title, text); });
}

void note(const QString &text) {
    std::fprintf(stderr, "libVantelSignXML: %s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

} // namespace UserNotice
