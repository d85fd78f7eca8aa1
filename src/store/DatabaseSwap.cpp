#include "store/DatabaseSwap.h"

#include "common/SystemErrorText.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QByteArray native(const QString &path) {
    return QFile::encodeName(path);
}

bool exists(const QString &path) {
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0;
}

// Two names of one file.
bool sameFile(const QString &a, const QString &b) {
    struct stat sa {
    }, sb{};
    return ::stat(native(a).constData(), &sa) == 0 && ::stat(native(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

QString systemError() {
    return TSystemErrorText::ofErrno(errno);
}

bool syncPath(const QString &path, int flags) {
    const int fd = ::open(native(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}
} // namespace

bool TDatabaseSwap::syncFile(const QString &path) {
    return syncPath(path, O_RDONLY);
}

bool TDatabaseSwap::syncFolderOf(const QString &path) {
    return syncPath(QFileInfo(path).absolutePath(), O_RDONLY | O_DIRECTORY);
}

bool TDatabaseSwap::swapIn(const QString &file, const QString &copy, QString *error, const Proceed &proceed) {
    const QString &fresh = copy;
    const QString old = oldName(file);
    auto step = [&](Step s) { return !proceed || proceed(s); };
    auto fail = [&](const QString &what) {
        *error = what + QStringLiteral(": ") + systemError();
        return false;
    };

    if (!step(Step::Sync))
        return false;
    if (!syncFile(fresh))
        return fail(QStringLiteral("Nie można zapisać na dysk pliku \"%1\"").arg(fresh));

    // An original left by an earlier compaction that no start has removed:
    // FILE has been verified since, so it goes.
    if (!step(Step::DropStaleOld))
        return false;
    if (exists(old) && ::unlink(native(old).constData()) != 0)
        return fail(QStringLiteral("Nie można usunąć pliku \"%1\"").arg(old));

    // A second name for the original; FILE still is the original.
    if (!step(Step::Link))
        return false;
    if (::link(native(file).constData(), native(old).constData()) != 0)
        return fail(QStringLiteral("Nie można zachować pliku bazy jako \"%1\"").arg(old));
    syncFolderOf(file);

    // One atomic rename: FILE is the original or the copy, never missing.
    if (!step(Step::Rename))
        return false;
    if (::rename(native(fresh).constData(), native(file).constData()) != 0) {
        const bool ok = fail(QStringLiteral("Nie można zamienić pliku bazy \"%1\"").arg(file));
        ::unlink(native(old).constData());
        return ok;
    }
    syncFolderOf(file);
    return true;
}

QString TDatabaseSwap::recover(const QString &file) {
    const QString fresh = newName(file);
    const QString upgrading = upgradeName(file);
    const QString old = oldName(file);
    const bool haveFile = exists(file), haveNew = exists(fresh), haveOld = exists(old);
    const bool haveUpgrade = exists(upgrading);
    if (!haveNew && !haveOld && !haveUpgrade)
        return QString();

    if (!haveFile) {
        if (!haveOld)
            return QString(); // only an unverified copy: leftovers() says so
        // The swap stopped between its renames (or the file was lost): the
        // original comes back under its name.
        if (::rename(native(old).constData(), native(file).constData()) != 0)
            return QString();
        syncFolderOf(file);
        QFile::remove(fresh);
        QFile::remove(upgrading);
        return QStringLiteral("Poprzednie kompaktowanie bazy danych zostało przerwane w trakcie zamiany "
                              "plików.\r\nPrzywrócono bazę danych sprzed kompaktowania (\"%1\"); żadne "
                              "dane nie zginęły.")
            .arg(file);
    }

    // FILE.old is either the original of a completed swap, kept until this
    // start succeeds (finish()), or a second name made just before a swap
    // that stopped: then both names are one file.
    if (haveOld && sameFile(file, old))
        QFile::remove(old);
    // A copy never swapped in: FILE is the original. An upgrade cut short
    // simply runs again.
    if (haveUpgrade)
        QFile::remove(upgrading);
    if (!haveNew)
        return QString();
    QFile::remove(fresh);
    return QStringLiteral("Poprzednie kompaktowanie bazy danych zostało przerwane przed zamianą plików.\r\n"
                          "Baza danych pozostała bez zmian; usunięto jej niedokończoną kopię.");
}

QString TDatabaseSwap::leftovers(const QString &file) {
    if (exists(file))
        return QString();
    for (const QString &f : {newName(file), oldName(file), upgradeName(file)})
        if (exists(f))
            return QStringLiteral("Brak pliku bazy danych \"%1\", jest natomiast plik \"%2\" z przerwanego "
                                  "kompaktowania.\r\nNowej bazy nie utworzono; przenieś ten plik w "
                                  "bezpieczne miejsce i sprawdź, czy nie jest potrzebny.")
                .arg(file, f);
    return QString();
}

void TDatabaseSwap::finish(const QString &file) {
    const QString old = oldName(file);
    if (exists(old) && exists(file) && !exists(newName(file)) && !exists(upgradeName(file)))
        QFile::remove(old);
}
