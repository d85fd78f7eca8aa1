#include "compactor/Compactor.h"

#include "shell/InstanceKey.h"
#include "store/DbSettings.h"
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

TCompactor::TCompactor(QString programPath) : programPath_(std::move(programPath)) {
    // The program folder is the program's own, unless it was started on
    // another one (--home), which reaches us as TALIRON_HOME.
    const QString exeDir = QFileInfo(programPath_).absolutePath() + QLatin1Char('/');
    const QString home = qEnvironmentVariable("TALIRON_HOME");
    home_ = home.isEmpty() ? exeDir : QDir(home).absolutePath() + QLatin1Char('/');
    counter_ = exeDir + QStringLiteral("VivazizAZU");
}

QString TCompactor::gbakProgram() {
    const QString env = qEnvironmentVariable("TALIRON_GBAK");
    return env.isEmpty() ? QStringLiteral("gbak") : env;
}

void TCompactor::say(const QString &line) {
    if (progress_)
        progress_(line);
}

TCompactor::Result TCompactor::fail(const QString &why) {
    message_ = QStringLiteral("Kompaktowanie bazy danych nie powiodło się.\r\n") + why +
               QStringLiteral("\r\nBaza danych pozostała bez zmian.");
    return Result::Failed;
}

bool TCompactor::waitForProgramExit(int waitSeconds) {
    const QString name = instanceServerName(programPath_);
    QElapsedTimer timer;
    timer.start();
    while (true) {
        QLocalSocket probe;
        probe.connectToServer(name);
        const bool running = probe.waitForConnected(200);
        probe.abort();
        if (!running)
            return true;
        if (timer.elapsed() > qint64(waitSeconds) * 1000)
            return false;
        QThread::msleep(300);
    }
}

bool TCompactor::gbak(const QStringList &args, QString *error) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(gbakProgram(), args);
    if (!p.waitForStarted(10000)) {
        *error = QStringLiteral("Nie można uruchomić programu gbak: ") + p.errorString();
        return false;
    }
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
                QSqlQuery q(db);
                q.exec(
                    QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE "
                                   "COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL ORDER BY 1"));
                while (q.next())
                    tables << q.value(0).toString();
            }
            for (const QString &t : tables) {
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

bool TCompactor::rowCounts(const QString &file, QMap<QString, qint64> *counts, QString *error) {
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
        counts->insert(line.left(tab), line.mid(tab + 1).toLongLong());
    }
    return !counts->isEmpty();
}

TCompactor::Result TCompactor::run(int waitSeconds) {
    const QString ini = home_ + QStringLiteral("ini/");
    const TDbSettings settings = TDbSettings::load(ini, home_);
    if (!settings.host.isEmpty()) {
        message_ = QStringLiteral("Baza danych leży na serwerze ") + settings.host +
                   QStringLiteral(".\r\nJej kompaktowanie wykonuje administrator serwera.");
        return Result::Refused;
    }
    dbFile_ = settings.databaseFile;
    if (!QFileInfo::exists(dbFile_))
        return fail(QStringLiteral("Brak pliku bazy danych: ") + dbFile_);

    say(QStringLiteral("Czekam na zamknięcie programu Taliron..."));
    if (!waitForProgramExit(waitSeconds)) {
        message_ =
            QStringLiteral("Program Taliron nadal działa.\r\nZamknij go i uruchom kompaktowanie ponownie.");
        return Result::Refused;
    }
    FbEnvironment::useFolder(home_ + QStringLiteral("fb/"));

    const QString backup = home_ + QStringLiteral("fb/TALIRON.fbk");
    const QString fresh = dbFile_ + QStringLiteral(".new");
    const QString old = dbFile_ + QStringLiteral(".old");
    QFile::remove(backup);
    QFile::remove(fresh);
    auto cleanup = [&]() {
        QFile::remove(backup);
        QFile::remove(fresh);
    };

    QString error;
    QMap<QString, qint64> before, after;
    say(QStringLiteral("Liczę wiersze bazy..."));
    if (!rowCounts(dbFile_, &before, &error)) {
        cleanup();
        return fail(QStringLiteral("Nie można otworzyć bazy: ") + error);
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
    if (!rowCounts(fresh, &after, &error)) {
        cleanup();
        return fail(QStringLiteral("Nowa baza nie otwiera się: ") + error);
    }
    if (after != before) {
        cleanup();
        return fail(QStringLiteral("Nowa baza ma inną liczbę wierszy niż dotychczasowa."));
    }

    // The original is renamed aside first, so one of the two names always
    // holds a good database.
    QFile::remove(old);
    if (!QFile::rename(dbFile_, old)) {
        cleanup();
        return fail(QStringLiteral("Nie można zamienić pliku bazy (") + dbFile_ + QStringLiteral(")."));
    }
    if (!QFile::rename(fresh, dbFile_)) {
        QFile::rename(old, dbFile_);
        cleanup();
        return fail(QStringLiteral("Nie można zamienić pliku bazy (") + dbFile_ + QStringLiteral(")."));
    }
    QFile::setPermissions(dbFile_, QFile::permissions(old));
    QFile::remove(old);
    QFile::remove(backup);

    message_ = QStringLiteral("Baza danych została skompaktowana.");
    return Result::Ok;
}
