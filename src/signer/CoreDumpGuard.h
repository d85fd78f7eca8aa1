#pragma once

#include <QByteArray>

// No core dump may carry a PIN, a password or an amount: while one is in
// memory the process is not dumpable (PR_SET_DUMPABLE) and its core size
// limit is 0. Going out of scope restores both, unless a secret is still
// held for a later call (the PIN typed in the chooser, kept for the
// signing): then the call that takes it restores them.
class TCoreDumpGuard {
public:
    TCoreDumpGuard();
    ~TCoreDumpGuard();
    TCoreDumpGuard(const TCoreDumpGuard &) = delete;
    TCoreDumpGuard &operator=(const TCoreDumpGuard &) = delete;

    // Whether core dumps are off now.
    static bool dumpsOff();

private:
    QByteArray saved_; // "dumpable soft-limit", as it was before
};
