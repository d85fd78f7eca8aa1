/*
 * Runs a job's work on a database connection that exists only inside run(), and turns anything
 * thrown there into a failed() message. While it works, the job can put a yes/no question to the
 * GUI thread through a small state block that both threads share.
 */
#include "submission/BatchJob.h"

#include "store/ThreadConnection.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <exception>
#include <memory>

TBatchJob::TBatchJob(const QString &sourceConnection, QObject *parent)
    : QObject(parent), source_(sourceConnection) {}

TBatchJob::~TBatchJob() = default;

void TBatchJob::run() {
    try {
        TThreadConnection connection(source_);
        if (!connection.isOpen())
            emit failed(QStringLiteral("Nie można ustanowić połączenia z bazą danych: ") +
                        connection.errorText());
        else
            work(connection.database());
    } catch (const std::exception &e) {
        emit failed(QString::fromUtf8(e.what()));
    } catch (...) {
        emit failed(QStringLiteral("Nieoczekiwany błąd"));
    }
    // The connection went out of scope with the try block, so it is already closed when receivers
    // hear this.
    emit finished();
}

bool TBatchJob::askOnGuiThread(const std::function<bool()> &question) {
    QCoreApplication *app = QCoreApplication::instance();
    // Already on the GUI thread, a queued question could not run while this function waits for it,
    // so it is asked directly.
    if (!app || QThread::currentThread() == app->thread())
        return question();
    struct Pending {
        QMutex mutex;
        QWaitCondition answered;
        bool done = false;
        bool cancelled = false;
        bool answer = false;
    };
    // Shared ownership, because the queued call may still run after this function has given up and
    // returned.
    auto pending = std::make_shared<Pending>();
    QMetaObject::invokeMethod(
        app,
        [pending, question] {
            {
                QMutexLocker lock(&pending->mutex);
                if (pending->cancelled)
                    return;
            }
            // Asked with the mutex free, so the waiting thread can keep waking to look at stop_.
            const bool answer = question();
            QMutexLocker lock(&pending->mutex);
            pending->answer = answer;
            pending->done = true;
            pending->answered.wakeAll();
        },
        Qt::QueuedConnection);
    QMutexLocker lock(&pending->mutex);
    while (!pending->done) {
        if (stop_) {
            pending->cancelled = true;
            return false;
        }
        // requestStop() does not signal this condition; the 100 ms limit is what gets stop_
        // noticed.
        pending->answered.wait(&pending->mutex, 100);
    }
    return pending->answer;
}
