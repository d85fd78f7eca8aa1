/*
 * Replaces a local Firebird database file with a compacted copy made by a gbak backup and restore.
 * run() drives it in one pass: it waits for the program to go, takes the database lock, counts
 * rows, backs up, restores, counts again and swaps the files only if the counts agree. The
 * counting crosses processes: rowCounts() starts the counter program, which answers through
 * printRowCounts() in tab-separated lines that rowCounts() parses back. Every early end leaves its
 * reason in message_, so message() is meaningful once run() has returned.
 */
#include "compactor/Compactor.h"

#include "common/FolderLayout.h"

#include "shell/InstanceKey.h"
#include "store/DatabaseSwap.h"
#include "store/DbLock.h"
#include "store/DbSettings.h"
#include "store/DiskSpace.h"
#include "store/FbEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QMap>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <sys/stat.h>

TCompactor::TCompactor(QString programPath) : programPath_(std::move(programPath)) {
    // The program folder is the program's own, unless it was started on
    // another one (--home), which reaches us as TALIRON_HOME.
    // An installed program keeps its database in the user's data folder.
    const QString exeDir = QFileInfo(programPath_).absolutePath() + QLatin1Char('/');
    // Unset and empty mean the same here: both hand detect() an empty string instead of a path.
    const QString home = qEnvironmentVariable("TALIRON_HOME");
    const TFolderLayout layout = TFolderLayout::detect(
        QFile::encodeName(QFileInfo(programPath_).absolutePath()).toStdString(),
        home.isEmpty() ? std::string() : QFile::encodeName(QDir(home).absolutePath()).toStdString());
    installed_ = layout.installed();
    home_ = QFile::decodeName(QByteArray::fromStdString(layout.dataFolder()));
    config_ = QFile::decodeName(QByteArray::fromStdString(layout.configFolder()));
    system_ = QFile::decodeName(QByteArray::fromStdString(layout.systemFolder()));
    counter_ = exeDir + QStringLiteral("VivazizAZU");
}

QString TCompactor::gbakProgram() {
    const QString env = qEnvironmentVariable("TALIRON_GBAK");
    return env.isEmpty() ? QStringLiteral("gbak") : env;
}

// The check is needed because calling an empty std::function throws, and progress_ is empty until
// setProgress() is called.
void TCompactor::say(const QString &line) {
    if (progress_)
        progress_(line);
}

// Returns Failed so that run() can leave in a single statement. The text promises an unchanged
// database, so it fits only steps where the original is still in place; refusals set message_
// themselves.
TCompactor::Result TCompactor::fail(const QString &why) {
    message_ = QStringLiteral("Kompaktowanie bazy danych nie powiodło się.\r\n") + why +
               QStringLiteral("\r\nBaza danych pozostała bez zmian.");
    return Result::Failed;
}

// Takes a successful connection to the program's local server name as the sign that it runs, so
// programPath_ and installed_ must yield the name the program itself listens on.
bool TCompactor::waitForProgramExit(int waitSeconds) {
    const QString name = instanceServerName(programPath_, installed_);
    QElapsedTimer timer;
    timer.start();
    while (true) {
        QLocalSocket probe;
        probe.connectToServer(name);
        const bool running = probe.waitForConnected(200);
        probe.abort();
        if (!running)
            return true;
        // Tested after the probe, so even a limit of 0 gets one look. With 60, the wait ends at
        // the first probe that still connects past 60000 ms.
        if (timer.elapsed() > qint64(waitSeconds) * 1000)
            return false;
        QThread::msleep(300);
    }
}

bool TCompactor::gbak(const QStringList &args, QString *error) {
    QProcess p;
    // Merged so that readAll() below yields what gbak wrote to either channel as the error text.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The backup holds every taxpayer's data: its owner alone may read it.
    p.setChildProcessModifier([] { ::umask(077); });
    p.start(gbakProgram(), args);
    if (!p.waitForStarted(10000)) {
        *error = QStringLiteral("Nie można uruchomić programu gbak: ") + p.errorString();
        return false;
    }
    // No time limit, since a backup or restore takes longer the larger the database is.
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QString::fromLocal8Bit(p.readAll()).trimmed();
        if (error->isEmpty())
            *error = QStringLiteral("gbak zakończył się kodem %1").arg(p.exitCode());
        return false;
    }
    return true;
}

bool TCompactor::printRowCounts(const QString &file, QString *out, QString *error) {
    const QString conn = QStringLiteral("compactor-count");
    bool ok = true;
    {
        // The connection and its queries live in inner blocks because removeDatabase() requires
        // that no QSqlDatabase or QSqlQuery still uses the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), conn);
        db.setDatabaseName(file);
        db.setUserName(QStringLiteral("SYSDBA"));
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        if (!db.open()) {
            *error = db.lastError().text();
            ok = false;
        } else {
            QStringList tables;
            {
                QSqlQuery a(db);
                // CURRENT_CONNECTION leaves out this very connection and the system flag the
                // engine's own, so 0 means nobody else is attached.
                if (a.exec(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> "
                                          "CURRENT_CONNECTION AND COALESCE(MON$SYSTEM_FLAG, 0) = 0")) &&
                    a.next())
                    *out += QStringLiteral("MON$ATTACHMENTS\t") + a.value(0).toString() + QLatin1Char('\n');
            }
            {
                QSqlQuery q(db);
                // The null test on RDB$VIEW_BLR keeps views out, as they store no rows of their
                // own.
                q.exec(
                    QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE "
                                   "COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL ORDER BY 1"));
                while (q.next())
                    tables << q.value(0).toString();
            }
            for (const QString &t : tables) {
                // A quote inside a name is doubled, so A"B is queried as "A""B".
                QSqlQuery q(db);
                // Names come from the database's own catalogue, quoted as identifiers.
                if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM \"%1\"")
                                .arg(QString(t).replace(QLatin1Char('"'), QStringLiteral("\"\"")))) ||
                    !q.next()) {
                    *error = q.lastError().text();
                    ok = false;
                    break;
                }
                *out += t + QLatin1Char('\t') + q.value(0).toString() + QLatin1Char('\n');
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(conn);
    return ok;
}

bool TCompactor::rowCounts(const QString &file, QMap<QString, qint64> *counts, qint64 *others,
                           QString *error) {
    QProcess p;
    p.start(counter_, {QStringLiteral("--count"), file});
    if (!p.waitForStarted(10000) || !p.waitForFinished(-1)) {
        *error = p.errorString();
        return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QString::fromUtf8(p.readAllStandardError()).trimmed();
        return false;
    }
    const QStringList lines =
        QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const int tab = line.indexOf(QLatin1Char('\t'));
        // A line of T1, a tab and 12 stores 12 under T1. The attachment count goes to others
        // instead, so it cannot upset the comparison of the two maps in run().
        if (line.left(tab) == QLatin1String("MON$ATTACHMENTS"))
            *others = line.mid(tab + 1).toLongLong();
        else
            counts->insert(line.left(tab), line.mid(tab + 1).toLongLong());
    }
    // A database without a single user table counts as a failure, so two empty maps can never pass
    // as equal in run().
    return !counts->isEmpty();
}

TCompactor::Result TCompactor::run(int waitSeconds) {
    const TDbSettings settings = TDbSettings::load(config_, home_, system_);
    if (!settings.host.isEmpty()) {
        message_ = QStringLiteral("Baza danych leży na serwerze ") + settings.host +
                   QStringLiteral(".\r\nJej kompaktowanie wykonuje administrator serwera.");
        return Result::Refused;
    }
    dbFile_ = settings.databaseFile;
    // The old name alone is enough to go on: an interrupted swap may have left just that file, and
    // recover() deals with it once the lock is held.
    if (!QFileInfo::exists(dbFile_) && !QFileInfo::exists(TDatabaseSwap::oldName(dbFile_)))
        return fail(QStringLiteral("Brak pliku bazy danych: ") + dbFile_);
    // The check below asks for twice the file size on top of kMinFree: 600 MB more for a database
    // of 300 MB.
    const QString fbFolder = home_ + QStringLiteral("fb/");
    // The copy needs about the room of the database again, the engine its
    // lock files.
    const QString shortage = TDiskSpace::shortage({fbFolder, QFileInfo(dbFile_).absolutePath()},
                                                  TDiskSpace::kMinFree + 2 * QFileInfo(dbFile_).size());
    if (!shortage.isEmpty())
        return fail(shortage);

    say(QStringLiteral("Czekam na zamknięcie programu Taliron..."));
    if (!waitForProgramExit(waitSeconds)) {
        message_ =
            QStringLiteral("Program Taliron nadal działa.\r\nZamknij go i uruchom kompaktowanie ponownie.");
        return Result::Refused;
    }
    FbEnvironment::useFolder(fbFolder);

    // Every process of the program holds the lock shared while it is
    // attached: taken exclusively, it keeps them all out until the swap is
    // done.
    TDbLock lock(dbFile_);
    // The same limit applies a second time, now in milliseconds: 60 becomes 60000.
    if (!lock.attachExclusive(waitSeconds * 1000, [this](const QString &m) { say(m); })) {
        message_ = lock.error();
        return Result::Refused;
    }
    // Runs under the lock, so no process of the program is attached meanwhile. The file is looked
    // for again afterwards, because the first check also accepted the old name alone.
    const QString recovered = TDatabaseSwap::recover(dbFile_);
    if (!recovered.isEmpty())
        say(recovered);
    if (!QFileInfo::exists(dbFile_))
        return fail(TDatabaseSwap::leftovers(dbFile_));

    const QString backup = fbFolder + QStringLiteral("TALIRON.fbk");
    const QString fresh = TDatabaseSwap::newName(dbFile_);
    // gbak -c does not overwrite an existing database, so a remnant of an earlier run would make
    // the restore fail.
    QFile::remove(backup);
    QFile::remove(fresh);
    auto cleanup = [&]() {
        QFile::remove(backup);
        QFile::remove(fresh);
    };

    QString error;
    QMap<QString, qint64> before, after;
    qint64 others = 0, unused = 0;
    say(QStringLiteral("Liczę wiersze bazy..."));
    // Taken under the lock and before the backup, so these are the figures the restored file must
    // reproduce.
    if (!rowCounts(dbFile_, &before, &others, &error)) {
        cleanup();
        return fail(QStringLiteral("Nie można otworzyć bazy: ") + error);
    }
    // Someone outside the program (another tool, another folder's engine)
    // is still attached.
    if (others > 0) {
        message_ =
            QStringLiteral("Z bazy danych korzystają jeszcze inne połączenia (%1).\r\nZamknij programy, "
                           "które ją otwierają, i uruchom kompaktowanie ponownie.")
                .arg(others);
        return Result::Refused;
    }
    say(QStringLiteral("Tworzę kopię zapasową..."));
    if (!gbak({QStringLiteral("-b"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), dbFile_, backup},
              &error)) {
        cleanup();
        return fail(QStringLiteral("Kopia zapasowa: ") + error);
    }
    say(QStringLiteral("Odtwarzam bazę z kopii..."));
    if (!gbak({QStringLiteral("-c"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), backup, fresh},
              &error)) {
        cleanup();
        return fail(QStringLiteral("Odtwarzanie: ") + error);
    }
    say(QStringLiteral("Sprawdzam nową bazę..."));
    if (!rowCounts(fresh, &after, &unused, &error)) {
        cleanup();
        return fail(QStringLiteral("Nowa baza nie otwiera się: ") + error);
    }
    // Compares table names as well as counts: T1=5, T2=0 against T1=5 alone differs, so a lost
    // empty table is noticed too.
    if (after != before) {
        cleanup();
        return fail(QStringLiteral("Nowa baza ma inną liczbę wierszy niż dotychczasowa."));
    }

    say(QStringLiteral("Podmieniam plik bazy..."));
    // gbak ran under umask 077, which turns a mode of 0666 into 0600. Copying the original's
    // permissions before the swap keeps access as it was for others who use the file.
    QFile::setPermissions(fresh, QFile::permissions(dbFile_));
    if (!TDatabaseSwap::swapIn(dbFile_, fresh, &error)) {
        cleanup();
        return fail(error);
    }
    QFile::remove(backup);

    message_ = QStringLiteral("Baza danych została skompaktowana.");
    return Result::Ok;
}
