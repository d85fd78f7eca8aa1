#pragma once

#include <QPointer>

#include <csignal>

class QSocketNotifier;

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
    TQuitOnSignal();
    ~TQuitOnSignal();
    TQuitOnSignal(const TQuitOnSignal &) = delete;
    TQuitOnSignal &operator=(const TQuitOnSignal &) = delete;

    // Starts reading the signals in the event loop (needs the application).
    void listen();

private:
    sigset_t old_;
    int fd_ = -1;
    QPointer<QSocketNotifier> notifier_;
};
