/*
 * Keeps the files of a send that waits for a signature in a folder named by its attempt number,
 * under a root that belongs to one database. Make prepares the folder, Find returns it only when
 * its pair of files is there, and Remove deletes it. Sweep compares the folders with the send
 * journal and drops those whose attempt no longer waits. An empty root turns all of these into
 * no-ops.
 */
#include "submission/PendingSignature.h"

#include "submission/SendJournal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder of ours that nobody else may enter; made so when missing.
bool ownFolder(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    // An existing entry is no failure here; the checks below decide whether it will do.
    if (mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    // lstat does not follow a symbolic link, so a link in place of the folder fails the directory
    // test.
    if (lstat(name.constData(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return false;
    // Mode 0755 leaves 055 under the mask and is narrowed to 0700; mode 0700 leaves 0 and needs no
    // change.
    return (st.st_mode & 077) == 0 || chmod(name.constData(), 0700) == 0;
}

} // namespace

TPendingSignature::TPendingSignature(const QString &root) : root_(root) {
    if (!root_.isEmpty() && !root_.endsWith(QLatin1Char('/')))
        root_ += QLatin1Char('/');
}

QString TPendingSignature::DefaultRoot(const QString &dataFolder, const QString &databaseName) {
    QString base = dataFolder;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    // The first 16 hex digits of the hash make a folder name of fixed form whatever the database
    // name holds, and keep equal attempt numbers of different databases apart.
    return base + QStringLiteral("do-podpisu/") +
           QString::fromLatin1(
               QCryptographicHash::hash(databaseName.toUtf8(), QCryptographicHash::Sha256).toHex().left(16)) +
           QLatin1Char('/');
}

QString TPendingSignature::folderOf(int attempt) const {
    return root_ + QString::number(attempt) + QLatin1Char('/');
}

QString TPendingSignature::Make(int attempt) const {
    if (root_.isEmpty() || attempt <= 0)
        return QString();
    // The data folder is the user's; the two levels below it are made ours alone.
    const QString top = QFileInfo(root_ + QStringLiteral("..")).absoluteFilePath();
    QDir().mkpath(QFileInfo(top).absolutePath());
    // From the outside in, because mkdir makes one level only. cleanPath takes off the trailing
    // "/", with which lstat would follow a link.
    if (!ownFolder(QDir::cleanPath(top)) || !ownFolder(QDir::cleanPath(root_)) ||
        !ownFolder(QDir::cleanPath(folderOf(attempt))))
        return QString();
    return folderOf(attempt);
}

QString TPendingSignature::KeptName(const QString &folder) {
    const QStringList metas =
        QDir(folder).entryList({QStringLiteral("*.upload.xml")}, QDir::Files, QDir::Name);
    // None or several metadata files leave it open which send the folder holds, so it counts as
    // nothing kept.
    if (metas.size() != 1)
        return QString();
    const QString name = metas.first().chopped(int(QStringLiteral(".upload.xml").size()));
    // "X.upload.xml" counts only with "X.zip.aes" beside it. The folder must end with "/", as
    // folderOf() gives it.
    return QFileInfo::exists(folder + name + QStringLiteral(".zip.aes")) ? name : QString();
}

QString TPendingSignature::Find(int attempt) const {
    if (root_.isEmpty() || attempt <= 0)
        return QString();
    const QString folder = folderOf(attempt);
    return KeptName(folder).isEmpty() ? QString() : folder;
}

void TPendingSignature::Remove(int attempt) const {
    // With an empty root the path would be relative, such as "5/", and the delete would hit the
    // working directory.
    if (root_.isEmpty() || attempt <= 0)
        return;
    QDir(folderOf(attempt)).removeRecursively();
}

// The database must be the one the root was made for: attempts it does not know are removed.
void TPendingSignature::Sweep(const QSqlDatabase &db) const {
    if (root_.isEmpty())
        return;
    const TSendJournal journal(db);
    for (const QString &name : QDir(root_).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const int attempt = name.toInt(&ok);
        // Folders whose name is not a number are left alone.
        if (!ok)
            continue;
        const TSendJournal::TAttempt a = journal.load(attempt);
        if (!a.found() || a.state != TSendJournal::State::AwaitingSignature)
            Remove(attempt);
    }
}
