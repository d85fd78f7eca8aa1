/*
 * Runs one piece of work at a time on a pool thread and brings what it reports back to the thread
 * that owns the task. start() resets the state and launches the work, which notes in the worker
 * fields how it ended; the watcher's finished signal then leads to onFinished(), which publishes
 * that outcome and calls the handler. Both threads share the atomic cancel flag, while running_
 * and the handler are plain members used on the owner's thread. Questions block the worker in
 * askOn() until the other thread answers.
 */
#include "shell/BackgroundTask.h"

#include <QCoreApplication>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <new>

TBackgroundTask::TBackgroundTask(QObject *parent) : QObject(parent) {
    connect(&watcher_, &QFutureWatcher<void>::finished, this, &TBackgroundTask::onFinished);
}

TBackgroundTask::~TBackgroundTask() {
    // The order matters: the cancel lets the work, or a question it waits on, stop early; the
    // disconnect keeps onFinished() from running; the wait is needed because the work's lambda
    // uses this object.
    cancel();
    watcher_.disconnect(this);
    watcher_.waitForFinished();
}

bool TBackgroundTask::start(std::function<void()> work, std::function<void()> done) {
    if (running_)
        return false;
    // Stays true until onFinished() runs, so new work is refused even when the old work has
    // returned but its finished signal is still queued.
    running_ = true;
    cancelled_ = false;
    endedCancelled_ = false;
    error_.clear();
    workerError_.clear();
    workerCancelled_ = false;
    {
        std::lock_guard lock(reportMutex_);
        lastText_.clear();
        // progress() computes -1 or 0 to 100, never -2, so the first report of new work goes
        // through even with an empty text.
        lastPercent_ = -2;
    }
    done_ = std::move(done);
    watcher_.setFuture(QtConcurrent::run([this, work = std::move(work)] {
        try {
            work();
        } catch (const TTaskCancelled &) {
            // The worker fields need no lock: the owner reads them only once the future is over.
            workerCancelled_ = true;
        } catch (const std::bad_alloc &) {
            workerError_ = QStringLiteral("Za mało pamięci");
        } catch (const std::exception &e) {
            workerError_ = QString::fromUtf8(e.what());
        }
        // Anything else is a fault of the program: let it end the program
        // as it would on the GUI thread.
    }));
    return true;
}

bool TBackgroundTask::isRunning() const {
    return running_;
}

void TBackgroundTask::cancel() {
    cancelled_ = true;
}

bool TBackgroundTask::isCancelled() const {
    return cancelled_;
}

void TBackgroundTask::checkCancelled() const {
    if (cancelled_)
        throw TTaskCancelled{};
}

void TBackgroundTask::report(const QString &text, qint64 done, qint64 total) {
    checkCancelled();
    progress(text, done, total);
}

void TBackgroundTask::progress(const QString &text, qint64 done, qint64 total) {
    // 1 of 3 gives 33, and 250 of 200 is held at 100. An unknown total gives -1 each time, so then
    // only a new text goes through.
    const int percent = total > 0 ? int(qBound(qint64(0), done * 100 / total, qint64(100))) : -1;
    {
        std::lock_guard lock(reportMutex_);
        if (percent == lastPercent_ && text == lastText_)
            return;
        lastPercent_ = percent;
        lastText_ = text;
    }
    // Sent from the task's own thread, whoever listens and however.
    QMetaObject::invokeMethod(
        this, [this, text, done, total] { emit progressed(text, done, total); }, Qt::QueuedConnection);
}

void TBackgroundTask::post(std::function<void()> f) {
    QMetaObject::invokeMethod(
        this,
        [this, f = std::move(f)] {
            // The flag is read when the call runs, not when it is queued, so a cancel also drops
            // results already on their way.
            if (!cancelled_)
                f();
        },
        Qt::QueuedConnection);
}

bool TBackgroundTask::ask(std::function<bool()> question) {
    return askOn(this, std::move(question), &cancelled_);
}

bool TBackgroundTask::askOnAppThread(std::function<bool()> question) {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return question();
    return askOn(app, std::move(question), nullptr);
}

bool TBackgroundTask::askOn(QObject *context, std::function<bool()> question,
                            const std::atomic<bool> *cancelled) {
    // Waiting here would block the very event loop that has to run the question.
    if (QThread::currentThread() == context->thread())
        return question();
    if (cancelled && *cancelled)
        return false;
    struct Pending {
        std::mutex mutex;
        std::condition_variable answered;
        bool done = false;
        bool givenUp = false;
        bool answer = false;
    };
    // Shared by both sides, because the worker may give up and return before the queued call runs.
    auto pending = std::make_shared<Pending>();
    // Queued like post() and the reports, so the question comes after them.
    QMetaObject::invokeMethod(
        context,
        [pending, question = std::move(question)] {
            {
                std::lock_guard lock(pending->mutex);
                if (pending->givenUp)
                    return;
            }
            // Asked without holding the mutex, so the worker can still wake and notice a cancel
            // while the question is open.
            const bool answer = question();
            std::lock_guard lock(pending->mutex);
            pending->answer = answer;
            pending->done = true;
            pending->answered.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(pending->mutex);
    while (!pending->done) {
        if (cancelled && *cancelled) {
            pending->givenUp = true;
            return false;
        }
        // A cancel does not notify the condition, so the wait ends every 50 ms to look at the flag
        // again. Without a flag the loop ends only with an answer.
        pending->answered.wait_for(lock, std::chrono::milliseconds(50));
    }
    return pending->answer;
}

void TBackgroundTask::waitForFinished() {
    watcher_.waitForFinished();
}

void TBackgroundTask::onFinished() {
    running_ = false;
    // A cancel that came after the work's last check changes nothing: the
    // work is complete (a stored document is stored).
    endedCancelled_ = workerCancelled_;
    error_ = workerError_;
    // The handler may start the next piece of work.
    std::function<void()> done = std::move(done_);
    // Emptied before the call, since a start() inside the handler stores a new one that must not
    // be wiped afterwards.
    done_ = nullptr;
    if (done)
        done();
}
