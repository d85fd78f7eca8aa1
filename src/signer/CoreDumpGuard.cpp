/*
 * Turns core dumps off while a guard lives and puts the earlier settings back afterwards. They are
 * kept as text, such as "1 inf" for a dumpable process without a size limit. If a held password
 * outlives the guard, the text is parked in ProcessState, and the next guard takes it from there
 * instead of reading the settings already lowered.
 */
#include "signer/CoreDumpGuard.h"

#include "signer/ProcessState.h"

#include <QList>

#include <sys/prctl.h>
#include <sys/resource.h>

namespace {

// Set while a secret outlives a call: what to restore, and the secret's name.
constexpr const char *kSaved = "coreDumpsBefore";
constexpr const char *kHeld = "heldPassword";

QByteArray current() {
    rlimit limit{};
    getrlimit(RLIMIT_CORE, &limit);
    return QByteArray::number(prctl(PR_GET_DUMPABLE)) + QByteArray(" ") +
           (limit.rlim_cur == RLIM_INFINITY ? QByteArray("inf")
                                            : QByteArray::number(qulonglong(limit.rlim_cur)));
}

void restore(const QByteArray &saved) {
    const QList<QByteArray> f = saved.split(' ');
    if (f.size() != 2)
        return;
    rlimit limit{};
    // Reading the limit first keeps the hard limit as it is; only the soft one is changed.
    getrlimit(RLIMIT_CORE, &limit);
    limit.rlim_cur = f[1] == "inf" ? RLIM_INFINITY : rlim_t(f[1].toULongLong());
    setrlimit(RLIMIT_CORE, &limit);
    prctl(PR_SET_DUMPABLE, f[0].toInt());
}

} // namespace

TCoreDumpGuard::TCoreDumpGuard() {
    saved_ = ProcessState::value(kSaved);
    if (saved_.isEmpty())
        saved_ = current();
    rlimit limit{};
    getrlimit(RLIMIT_CORE, &limit);
    limit.rlim_cur = 0;
    setrlimit(RLIMIT_CORE, &limit);
    prctl(PR_SET_DUMPABLE, 0);
}

TCoreDumpGuard::~TCoreDumpGuard() {
    if (!ProcessState::value(kHeld).isEmpty()) {
        ProcessState::setValue(kSaved, saved_);
        return;
    }
    // Clearing the parked text makes the next guard read the live settings again.
    ProcessState::setValue(kSaved, QByteArray());
    restore(saved_);
}

bool TCoreDumpGuard::dumpsOff() {
    rlimit limit{};
    getrlimit(RLIMIT_CORE, &limit);
    return prctl(PR_GET_DUMPABLE) == 0 && limit.rlim_cur == 0;
}
