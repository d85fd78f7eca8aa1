#pragma once

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

// Thrown by TBackgroundTask::report() and checkCancelled() once the task is
// cancelled: it unwinds the work (RAII tidies up) and the task catches it.
// Deliberately not a std::exception, so that no "catch (const
// std::exception &)" on the way turns a cancel into an error message.
struct TTaskCancelled {};

// Long work off the GUI thread, one piece at a time: start() runs the work
// on a pool thread and, once it is over, the done handler on the thread that
// owns the task (the GUI's). Everything the work tells the window travels as
// queued calls, in order: progressed() for the progress line, post() for
// results that appear while it runs (a file checked, a line for the log).
//
//   task->start([=] { ... task->report(text, done, total); ... },
//               [=] { if (task->wasCancelled()) ...; else if (!task->error().isEmpty()) ...; });
//
// The work must not touch widgets, and must use only database connections
// it makes itself (a QSqlDatabase belongs to the thread that made it).
// Destroying the task cancels the work and waits for it; the done handler
// then does not run.
class TBackgroundTask : public QObject {
    Q_OBJECT
public:
    explicit TBackgroundTask(QObject *parent = nullptr);
    ~TBackgroundTask() override;

    // False (and nothing starts) while work runs.
    bool start(std::function<void()> work, std::function<void()> done = {});
    bool isRunning() const;

    // Any thread. The work stops at its next report() or checkCancelled().
    void cancel();
    bool isCancelled() const;

    // Worker side. report() throttles itself (a new text or another whole
    // percent goes through) and throws TTaskCancelled once cancelled;
    // total <= 0 means "how far is unknown".
    void report(const QString &text, qint64 done, qint64 total);
    void checkCancelled() const;
    // Runs f on the task's thread, after what was reported before; dropped
    // when the task is cancelled by then.
    void post(std::function<void()> f);

    // In the done handler: whether the work stopped early on a cancel (a
    // cancel that came after its last check leaves it complete).
    bool wasCancelled() const { return endedCancelled_; }
    // The text of an exception the work let out; empty when none did.
    QString error() const { return error_; }

    // Blocks until the work is over (shutdown and tests); the done handler
    // runs later from the event loop as usual.
    void waitForFinished();

signals:
    // Always on the task's thread.
    void progressed(const QString &text, qint64 done, qint64 total);

private:
    void onFinished();

    QFutureWatcher<void> watcher_;
    std::function<void()> done_;
    std::atomic<bool> cancelled_{false};
    bool running_ = false;
    bool endedCancelled_ = false;
    QString error_;
    // Written by the worker, read after the future is over.
    QString workerError_;
    bool workerCancelled_ = false;

    std::mutex reportMutex_;
    QString lastText_;
    int lastPercent_ = -2;
};
