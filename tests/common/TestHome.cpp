/*
 * Builds throwaway program folders for the tests and runs taliron-cli in them. The constructor
 * points the database engine at a shared folder, copies the data folders and, when asked, puts in
 * a database. That database is a copy of a template shared between test processes, so the slow
 * initdb and db-check run only when the template is missing or older than its sources. A file lock
 * guards the remaking of a template.
 */
#include "common/TestHome.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>

#include <algorithm>

#include "store/FbEnvironment.h"

#include <gtest/gtest.h>

namespace {
// QFile::copy does not overwrite, so a file already present in the target keeps its old content.
// The iterator gives a folder before what it holds, so the parent exists when a file is copied.
void copyTree(const QString &from, const QString &to) {
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString rel = QDir(from).relativeFilePath(src);
        if (it.fileInfo().isDir())
            QDir().mkpath(to + QLatin1Char('/') + rel);
        else
            QFile::copy(src, to + QLatin1Char('/') + rel);
    }
}

// A folder without files gives an invalid date.
QDateTime newestIn(const QString &dir) {
    QDateTime newest;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (!newest.isValid() || it.fileInfo().lastModified() > newest)
            newest = it.fileInfo().lastModified();
    }
    return newest;
}

// Returns -1 when the program does not start, crashes or runs longer than 300000 ms (five
// minutes); out and err are then filled only after a crash.
int runCliIn(const QString &home, const QStringList &args, QString *out, QString *err) {
    QProcess p;
    p.setProgram(TestHome::binDir() + QStringLiteral("taliron-cli"));
    p.setArguments(QStringList{QStringLiteral("--home"), home} + args);
    p.start();
    if (!p.waitForFinished(300000))
        return -1;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}
} // namespace

TestHome::TestHome(Db db) {
    // One engine folder for every test process and the programs they start,
    // so homes can come and go within a process.
    FbEnvironment::useFolder(binDir() + QStringLiteral("../tests/fb/"));
    // QTemporaryDir gives its path without a final slash, and file() simply joins the two parts.
    path_ = dir_.path() + QLatin1Char('/');
    const QString data = sourceDir() + QStringLiteral("data/");
    for (const char *sub : {"sql", "xsd", "help"})
        copyTree(data + QLatin1String(sub), path_ + QLatin1String(sub));
    QDir().mkpath(path_ + QStringLiteral("ini"));
    QDir().mkpath(path_ + QStringLiteral("fb"));
    if (db != Db::None)
        createDatabase(db);
}

TestHome::~TestHome() = default;

void TestHome::createDatabase(Db db) {
    const QString kind = db == Db::Base ? QStringLiteral("base") : QStringLiteral("upgraded");
    const QString tplDir = binDir() + QStringLiteral("../tests/template-") + kind + QLatin1Char('/');
    const QString tpl = tplDir + QStringLiteral("TALIRON.GDB");
    QDir().mkpath(tplDir);
    {
        QLockFile lock(tplDir + QStringLiteral("lock"));
        // With 0 the lock never goes stale by age. Making a template may take longer than the
        // default limit of 30 seconds, and another process must not break in meanwhile.
        lock.setStaleLockTime(0);
        lock.lock();
        QFileInfo info(tpl);
        // taliron-cli hands initdb and db-check to taliron-cli-full: a new
        // upgrade there makes the templates stale too.
        const QDateTime sources =
            std::max({newestIn(sourceDir() + QStringLiteral("data")),
                      QFileInfo(binDir() + QStringLiteral("taliron-cli")).lastModified(),
                      QFileInfo(binDir() + QStringLiteral("taliron-cli-full")).lastModified()});
        // The newest of the data files and the two programs decides: a taliron-cli built at 10:05
        // outdates a template made at 10:00.
        if (!info.exists() || info.lastModified() < sources) {
            // What an interrupted run left would survive the copying below, as copyTree replaces
            // no file.
            QDir(tplDir + QStringLiteral("home")).removeRecursively();
            const QString home = tplDir + QStringLiteral("home/");
            copyTree(sourceDir() + QStringLiteral("data/sql"), home + QStringLiteral("sql"));
            copyTree(sourceDir() + QStringLiteral("data/xsd"), home + QStringLiteral("xsd"));
            QString out, err;
            int rc = runCliIn(home, {QStringLiteral("initdb")}, &out, &err);
            if (rc != 0)
                ADD_FAILURE() << "initdb failed: " << out.toStdString() << err.toStdString();
            if (db == Db::Upgraded) {
                rc = runCliIn(home, {QStringLiteral("db-check")}, &out, &err);
                if (rc != 0)
                    ADD_FAILURE() << "db-check failed: " << out.toStdString() << err.toStdString();
            }
            // QFile::copy fails when the target exists, so the outdated template goes first.
            QFile::remove(tpl);
            QFile::copy(home + QStringLiteral("TALIRON.GDB"), tpl);
            QDir(home).removeRecursively();
        }
    }
    // Lets createDatabase be called again on the same home, replacing its database.
    QFile::remove(file(QStringLiteral("TALIRON.GDB")));
    if (!QFile::copy(tpl, file(QStringLiteral("TALIRON.GDB"))))
        ADD_FAILURE() << "cannot copy the template database";
    // The copy takes over the template's permissions; read and write for owner and group are set
    // whatever those were.
    QFile(file(QStringLiteral("TALIRON.GDB")))
        .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::WriteGroup);
}

void TestHome::exportHome() const {
    // Stays set for the whole process, even after this object is gone, until someone clears it.
    qputenv("TALIRON_HOME", path_.toLocal8Bit());
}

QString TestHome::sourceDir() {
    return QStringLiteral(TALIRON_SOURCE_DIR "/");
}
QString TestHome::binDir() {
    return QStringLiteral(TALIRON_BIN_DIR "/");
}
QString TestHome::fixturesDir() {
    return sourceDir() + QStringLiteral("tests/fixtures/");
}

QString TestHome::referenceDir() {
    QString dir = qEnvironmentVariable("TALIRON_REFERENCE_DIR");
    // An unset variable and an empty one both fall back to the folder compiled in.
    if (dir.isEmpty())
        dir = QStringLiteral(TALIRON_REFERENCE_DIR);
    if (!QFileInfo(dir).isDir())
        return QString();
    return QDir(dir).absolutePath() + QLatin1Char('/');
}

int TestHome::runCli(const QStringList &args, QString *out, QString *err) const {
    return runCliIn(path_, args, out, err);
}
