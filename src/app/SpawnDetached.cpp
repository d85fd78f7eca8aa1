/*
 * Builds the null-terminated argument and environment arrays that posix_spawn takes, sets the
 * child's signals and session through an owning attribute wrapper, and starts it without waiting.
 * The result says only whether the spawn call succeeded.
 */
#include "app/SpawnDetached.h"

#include <csignal>
#include <spawn.h>
#include <vector>

namespace {
// posix_spawn's attributes, released on every path.
class TSpawnAttr {
public:
    TSpawnAttr() { ok_ = posix_spawnattr_init(&attr_) == 0; }
    ~TSpawnAttr() {
        if (ok_)
            posix_spawnattr_destroy(&attr_);
    }
    TSpawnAttr(const TSpawnAttr &) = delete;
    TSpawnAttr &operator=(const TSpawnAttr &) = delete;
    bool ok() const { return ok_; }
    posix_spawnattr_t *get() { return &attr_; }

private:
    posix_spawnattr_t attr_;
    bool ok_ = false;
};
} // namespace

bool SpawnDetached(const QString &program, const QStringList &arguments, const QProcessEnvironment &env) {
    TSpawnAttr attr;
    if (!attr.ok())
        return false;
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD})
        sigaddset(&defaults, sig);
    // An empty mask unblocks everything in the child. The default set matters too, because a
    // signal set to be ignored stays ignored across exec.
    posix_spawnattr_setsigmask(attr.get(), &none);
    posix_spawnattr_setsigdefault(attr.get(), &defaults);
    // The mask and the default set count only with their flags here.
    posix_spawnattr_setflags(attr.get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

    // argStore owns the bytes that argv points into, so it must stay alive and unchanged until the
    // spawn call returns. The program itself becomes argv[0].
    std::vector<QByteArray> argStore{program.toLocal8Bit()};
    for (const QString &a : arguments)
        argStore.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<QByteArray> envStore;
    for (const QString &e : env.toStringList())
        envStore.push_back(e.toLocal8Bit());
    std::vector<char *> envp;
    for (QByteArray &e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    const bool usePath = !program.contains(QLatin1Char('/'));
    const int rc = usePath ? posix_spawnp(&pid, argv[0], nullptr, attr.get(), argv.data(), envp.data())
                           : posix_spawn(&pid, argv[0], nullptr, attr.get(), argv.data(), envp.data());
    return rc == 0;
}
