/*
 * Passes warnings to a replaceable sink, or to stderr while none is set; a mutex guards the sink.
 */
#include "signer/UserNotice.h"

#include <cstdio>
#include <mutex>

namespace UserNotice {

namespace {
std::mutex sinkMutex;
WarnSink &sink() {
    static WarnSink s;
    return s;
}
} // namespace

void setWarnSink(WarnSink s) {
    std::lock_guard lock(sinkMutex);
    sink() = std::move(s);
}

void warn(const QString &title, const QString &text) {
    // Copied under the lock but called outside it, so a sink may itself call warn() or
    // setWarnSink() without deadlock.
    WarnSink s;
    {
        std::lock_guard lock(sinkMutex);
        s = sink();
    }
    if (s)
        s(title, text);
    else
        note(text);
}

void note(const QString &text) {
    std::fprintf(stderr, "libVantelSignXML: %s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

} // namespace UserNotice
