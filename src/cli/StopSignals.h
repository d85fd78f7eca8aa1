#pragma once

#include "shell/QuitSignals.h"

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <thread>
#include <unistd.h>

// SIGTERM, SIGINT and SIGHUP are blocked in every thread (so the database
// engine's own handler never shuts the engine down under a running store)
// and taken by a thread of their own. A long command sees the request and
// stops at its next step, rolling back what it began; whatever still runs
// after a grace period ends as the signal would have ended it.
class TStopSignals {
public:
    // Must come before any other thread exists: threads inherit the mask.
    TStopSignals() {
        sigset_t set = quitSignals();
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        std::thread([this] { watch(); }).detach();
    }
    const std::atomic<int> *flag() const { return &signal_; }

private:
    void watch() {
        const sigset_t set = quitSignals();
        int sig = 0;
        while (sigwait(&set, &sig) != 0) {
        }
        signal_ = sig;
        ::sleep(kGraceSeconds);
        _exit(128 + sig);
    }

    static constexpr unsigned kGraceSeconds = 10;
    std::atomic<int> signal_{0};
};
