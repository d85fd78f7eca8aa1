/*
 * Coordinates processes through two one-byte advisory locks on a file beside the database, trying
 * each lock without blocking and polling while it is held elsewhere. Both attach methods take the
 * guard byte before they try the session byte, so finding out who is attached and reading or
 * writing the engine folder record is never interleaved between processes. The descriptor must
 * stay open for as long as the object is attached, because closing it gives up both locks.
 */
#include "store/DbLock.h"

#include "common/SystemErrorText.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Bytes of the lock file that the two locks cover (the file's text, the
// engine folder, is not covered: the locks are advisory).
constexpr int kGuard = 0;
constexpr int kSession = 1;
constexpr int kPollMs = 50;
// Holders of the guard create or upgrade the database, which may take a
// while on a large one.
constexpr int kGuardWaitMs = 600000;

// Gives one folder one spelling, so that records can be compared as text: symbolic links are
// resolved when the folder exists, otherwise the absolute path serves. Trailing slashes go, so
// "/opt/fb/" becomes "/opt/fb", while "/" alone stays.
QString folderKey(const QString &folder) {
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    QString key = canonical.isEmpty() ? info.absoluteFilePath() : canonical;
    while (key.size() > 1 && key.endsWith(QLatin1Char('/')))
        key.chop(1);
    return key;
}
} // namespace

TDbLock::TDbLock(QString databaseFile)
    : databaseFile_(std::move(databaseFile)), lockFile_(lockFileName(databaseFile_)) {}

TDbLock::~TDbLock() {
    if (fd_ >= 0)
        ::close(fd_); // drops every lock of this description
}

QString TDbLock::lockFileName(const QString &databaseFile) {
    return databaseFile + QStringLiteral(".lock");
}

bool TDbLock::open() {
    if (fd_ >= 0)
        return true;
    // No O_TRUNC, since the file may hold the record of processes already attached. O_CLOEXEC
    // keeps a program started from here from inheriting the descriptor, which would hold the locks
    // after this process closed its own.
    fd_ = ::open(QFile::encodeName(lockFile_).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        error_ = QStringLiteral("Nie można założyć blokady bazy danych (plik \"%1\"): %2")
                     .arg(lockFile_, TSystemErrorText::ofErrno(errno));
        return false;
    }
    return true;
}

// Sets, converts or drops the lock on one byte and returns at once. A refused conversion leaves
// the lock already held in place, which tryExclusive() relies on. The structure is zeroed because
// l_pid must be 0 for this kind of lock.
bool TDbLock::tryLock(int offset, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = 1;
    return ::fcntl(fd_, F_OFD_SETLK, &fl) == 0;
}

bool TDbLock::take(int offset, short type, int waitMs, const Waiting &waiting, const QString &waitText) {
    QDeadlineTimer deadline(waitMs);
    bool told = false;
    while (!tryLock(offset, type)) {
        // These values mean that another holder has the byte or that the call was interrupted, so
        // polling goes on; waiting cures no other error. A timeout leaves error_ untouched, which
        // is how lockGuard() tells the two apart.
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
            error_ = QStringLiteral("Nie można założyć blokady bazy danych (plik \"%1\"): %2")
                         .arg(lockFile_, TSystemErrorText::ofErrno(errno));
            return false;
        }
        if (deadline.hasExpired())
            return false;
        if (!told && waiting) {
            waiting(waitText);
            told = true;
        }
        QThread::msleep(kPollMs);
    }
    return true;
}

bool TDbLock::lockGuard(int waitMs, const Waiting &waiting) {
    error_.clear();
    if (!open())
        return false;
    if (take(kGuard, F_WRLCK, waitMs, waiting,
             QStringLiteral("Inny program zakłada lub aktualizuje bazę danych; czekam...")))
        return true;
    if (error_.isEmpty())
        error_ = QStringLiteral("Baza danych \"%1\" jest zajęta: inny program ją zakłada lub aktualizuje. "
                                "Spróbuj ponownie za chwilę.")
                     .arg(databaseFile_);
    return false;
}

void TDbLock::unlockGuard() {
    if (fd_ >= 0)
        tryLock(kGuard, F_UNLCK);
}

void TDbLock::release() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

QString TDbLock::readEngineFolder() const {
    char buf[4096];
    const ssize_t n = ::pread(fd_, buf, sizeof buf, 0);
    return n > 0 ? QString::fromUtf8(buf, int(n)).trimmed() : QString();
}

// Called with the guard and the exclusive session lock held, so no attaching process reads the
// file between the truncation and the write. Truncating first keeps the tail of a longer old path
// out of the record.
void TDbLock::writeEngineFolder(const QString &folder) {
    const QByteArray text = folder.toUtf8() + '\n';
    if (::ftruncate(fd_, 0) == 0 && ::pwrite(fd_, text.constData(), size_t(text.size()), 0) == text.size())
        return;
    // Without the record a process of another folder would not be recognised;
    // the attachment itself is still sound.
}

bool TDbLock::tryExclusive() {
    return fd_ >= 0 && tryLock(kSession, F_WRLCK);
}

void TDbLock::shared() {
    if (fd_ >= 0)
        tryLock(kSession, F_RDLCK);
}

bool TDbLock::attachShared(const QString &engineFolder, int waitMs, const Waiting &waiting, bool keepGuard) {
    error_.clear();
    if (!open())
        return false;
    const QString engine = folderKey(engineFolder);
    QDeadlineTimer deadline(waitMs);
    bool told = false;
    while (true) {
        // The guard makes taking the session lock and reading or writing the
        // record one step for every process.
        if (!lockGuard(kGuardWaitMs, waiting))
            return false;
        if (tryLock(kSession, F_WRLCK)) {
            // Nobody is attached: this process's engine folder is the one.
            writeEngineFolder(engine);
            tryLock(kSession, F_RDLCK); // an atomic downgrade
            if (!keepGuard)
                unlockGuard();
            return true;
        }
        // Write refused but read granted means that others hold the lock shared and the record is
        // theirs. With "/opt/a/fb" recorded, a process using "/opt/b/fb" gives its lock back and
        // is refused; an empty record is accepted.
        if (tryLock(kSession, F_RDLCK)) {
            const QString other = readEngineFolder();
            if (other.isEmpty() || other == engine) {
                if (!keepGuard)
                    unlockGuard();
                return true;
            }
            unlockGuard();
            tryLock(kSession, F_UNLCK);
            error_ = QStringLiteral("Z bazy danych \"%1\" korzysta już program uruchomiony z innego folderu "
                                    "(pliki silnika bazy w \"%2\"). Jednej bazy nie mogą otwierać programy "
                                    "z różnych folderów: baza wspólna dla kilku stanowisk powinna leżeć na "
                                    "serwerze Firebird (ustawienie Serwer w grupie [Baza] pliku "
                                    "taliron.ini w folderze ustawień programu).")
                         .arg(databaseFile_, other);
            return false;
        }
        // The compaction holds the database.
        unlockGuard();
        // waitMs limits only the wait for the session lock; lockGuard() has its own limit of ten
        // minutes in each round. With waitMs 0 the session lock is tried once.
        if (deadline.hasExpired()) {
            error_ = QStringLiteral("Trwa kompaktowanie bazy danych \"%1\". Spróbuj ponownie po jego "
                                    "zakończeniu.")
                         .arg(databaseFile_);
            return false;
        }
        if (!told && waiting) {
            waiting(QStringLiteral("Trwa kompaktowanie bazy danych; czekam na jego zakończenie..."));
            told = true;
        }
        QThread::msleep(kPollMs);
    }
}

bool TDbLock::attachExclusive(int waitMs, const Waiting &waiting) {
    error_.clear();
    if (!open())
        return false;
    QDeadlineTimer deadline(waitMs);
    bool told = false;
    while (true) {
        if (!lockGuard(kGuardWaitMs, waiting))
            return false;
        // The guard is freed whether or not the lock was won, so others can still attach while
        // this one waits. Once it is won, attachShared() gets neither kind of session lock and
        // polls until this object lets go.
        const bool alone = tryLock(kSession, F_WRLCK);
        unlockGuard();
        if (alone)
            return true;
        if (deadline.hasExpired()) {
            error_ = QStringLiteral("Z bazy danych \"%1\" korzystają inne programy (Taliron lub "
                                    "taliron-cli).\r\nZamknij je i uruchom kompaktowanie ponownie.")
                         .arg(databaseFile_);
            return false;
        }
        if (!told && waiting) {
            waiting(QStringLiteral("Czekam, aż inne programy zamkną bazę danych..."));
            told = true;
        }
        QThread::msleep(kPollMs);
    }
}
