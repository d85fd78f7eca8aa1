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

// The program's one runner of long work off the GUI thread, one piece at a
// time: start() runs the work on a pool thread and, once it is over, the
// done handler on the thread that owns the task (the GUI's). Everything the
// work tells the window travels as queued calls, in order: progressed() for
// the progress line, post() for results that appear while it runs (a file
// checked, a line for the log), ask() for a question whose answer the work
// waits for.
//
//   task->start([=] { ... task->report(text, done, total); ... },
//               [=] { if (task->wasCancelled()) ...; else if (!task->error().isEmpty()) ...; });
//
// The work must not touch widgets. A database connection is the work's own:
// it makes one on its thread first (the store's TThreadConnection, a copy
// of the window's connection) and drops it before it ends, since a
// QSqlDatabase belongs to the thread that made it and pool threads are
// reused. Destroying the task cancels the work and waits for it; the done
// handler then does not run.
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
    // total <= 0 means "how far is unknown". progress() is the same without
    // the cancel check, for work that runs to its end once begun (a store,
    // the document of a batch in hand).
    void report(const QString &text, qint64 done, qint64 total);
    void progress(const QString &text, qint64 done, qint64 total);
    void checkCancelled() const;
    // Runs f on the task's thread, after what was reported before; dropped
    // when the task is cancelled by then.
    void post(std::function<void()> f);
    // Runs the question on the task's thread, after what was reported
    // before, and waits for its answer. A cancel meanwhile answers false at
    // once (a question not shown yet is then never shown), so a closing
    // window never waits for an answer nobody gives. On the task's own
    // thread the question is simply asked.
    bool ask(std::function<bool()> question);
    // The same for work that has no task: the question runs on the
    // application's thread and is waited for.
    static bool askOnAppThread(std::function<bool()> question);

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
    static bool askOn(QObject *context, std::function<bool()> question, const std::atomic<bool> *cancelled);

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
