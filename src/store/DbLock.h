#pragma once

#include <QString>

#include <functional>

// The lock every process of the program holds on an embedded database while
// it is attached: shared for the program and taliron-cli, exclusive for the
// compaction. It lives in a file beside the database (FILE.lock), so it
// holds for every program folder that points at the same file. A second
// lock in the same file, the guard, serializes creating and upgrading the
// database across processes. The file also names the engine lock folder of
// the processes attached: two engines with different lock folders on one
// file would corrupt it, so a process of another folder is refused.
//
// The locks are open-file-description locks: the kernel drops them when the
// process ends, however it ends, and two objects of one process exclude each
// other as two processes would.
class TDbLock {
public:
    // Told once when a lock has to be waited for (for a progress line).
    using Waiting = std::function<void(const QString &message)>;

    explicit TDbLock(QString databaseFile);
    ~TDbLock();
    TDbLock(const TDbLock &) = delete;
    TDbLock &operator=(const TDbLock &) = delete;

    // Shared lock of an attached process whose engine keeps its lock files
    // in engineFolder. Waits up to waitMs while a compaction holds the
    // database; refuses a database attached through another engine folder.
    // With keepGuard it returns holding the guard too (for an upgrade).
    bool attachShared(const QString &engineFolder, int waitMs, const Waiting &waiting = {},
                      bool keepGuard = false);
    // Whether this process is the only one attached: the shared lock turns
    // exclusive (keeping the shared one when others hold it); shared()
    // turns it back.
    bool tryExclusive();
    void shared();
    // Exclusive lock of the compaction: waits up to waitMs for every other
    // process to detach.
    bool attachExclusive(int waitMs, const Waiting &waiting = {});
    // Serializes creation and upgrade; waits up to waitMs.
    bool lockGuard(int waitMs, const Waiting &waiting = {});
    void unlockGuard();
    // Drops both locks.
    void release();

    // Why the last call failed, in Polish, for the user.
    QString error() const { return error_; }
    QString lockFile() const { return lockFile_; }

    static QString lockFileName(const QString &databaseFile);

private:
    bool open();
    bool take(int offset, short type, int waitMs, const Waiting &waiting, const QString &waitText);
    bool tryLock(int offset, short type);
    QString readEngineFolder() const;
    void writeEngineFolder(const QString &folder);

    QString databaseFile_;
    QString lockFile_;
    QString error_;
    int fd_ = -1;
};
