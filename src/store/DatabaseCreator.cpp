/*
 * Creates the Firebird database from the base script, on a server when the settings name a host,
 * otherwise as a local file. Either way createEmpty issues CREATE DATABASE through the client
 * library, and runBaseScript then fills the new database over a Qt connection. The local file is
 * built under a work name while a lock is held and gets its real name only after the script has
 * succeeded. A failure leaves its reason in error_; notice_ keeps what the recovery of an
 * interrupted swap reported.
 */
#include "store/DatabaseCreator.h"

#include "store/DatabaseSwap.h"
#include "store/DbLock.h"
#include "store/DbSettings.h"
#include "store/FbEnvironment.h"
#include "store/SqlScript.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>

#include <dlfcn.h>
#include <ibase.h>
#include <unistd.h>

#include <memory>

namespace {
// The client library, loaded for this one call.
struct FbClient {
    void *handle = nullptr;
    decltype(&isc_dsql_execute_immediate) executeImmediate = nullptr;
    decltype(&isc_detach_database) detach = nullptr;
    decltype(&fb_interpret) interpret = nullptr;

    explicit FbClient(const QString &pathFB) {
        // The file name is appended as it is, so pathFB has to end with a slash. This copy is
        // tried before the names that the system's loader searches for.
        const QByteArray local = (pathFB + QStringLiteral("libfbclient.so")).toLocal8Bit();
        for (const char *name : {local.constData(), "libfbclient.so.2", "libfbclient.so"}) {
            handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
            if (handle)
                break;
        }
        if (!handle)
            return;
        // dlsym gives null for a missing symbol; ok() tests all three pointers, and nothing may be
        // called through them before it returned true.
        executeImmediate =
            reinterpret_cast<decltype(executeImmediate)>(dlsym(handle, "isc_dsql_execute_immediate"));
        detach = reinterpret_cast<decltype(detach)>(dlsym(handle, "isc_detach_database"));
        interpret = reinterpret_cast<decltype(interpret)>(dlsym(handle, "fb_interpret"));
    }
    ~FbClient() {
        if (handle)
            dlclose(handle);
    }
    FbClient(const FbClient &) = delete;
    FbClient &operator=(const FbClient &) = delete;
    bool ok() const { return handle && executeImmediate && detach && interpret; }

    QString message(const ISC_STATUS *status) const {
        QString text;
        char buf[512];
        const ISC_STATUS *p = status;
        // fb_interpret writes one message per call and moves p forward, returning 0 at the end of
        // the status vector.
        while (interpret(buf, sizeof buf, &p) > 0) {
            if (!text.isEmpty())
                text += QStringLiteral("; ");
            text += QString::fromLocal8Bit(buf);
        }
        return text;
    }
};

// Doubles the quotes inside, so a'b becomes 'a''b' and cannot end the SQL literal early.
QString sqlQuoted(QString text) {
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}
} // namespace

TDatabaseCreator::TDatabaseCreator(QString pathSQL, QString pathFB, QString pathINI, QString pathEXE,
                                   QString pathSYS)
    : pathSQL_(std::move(pathSQL)), pathFB_(std::move(pathFB)), pathINI_(std::move(pathINI)),
      pathEXE_(std::move(pathEXE)), pathSYS_(std::move(pathSYS)) {
    file_ = TDbSettings::load(pathINI_, pathEXE_, pathSYS_).databaseFile;
}

TDatabaseCreator::Result TDatabaseCreator::create() {
    error_.clear();
    notice_.clear();
    const QString script = pathSQL_ + baseScriptName();
    const TDbSettings settings = TDbSettings::load(pathINI_, pathEXE_, pathSYS_);
    if (!settings.host.isEmpty()) {
        if (!QFileInfo::exists(script)) {
            error_ = QStringLiteral("Brak skryptu tworzącego bazę: ") + script;
            return Result::Failed;
        }
        return createOnServer(settings.host, settings.password);
    }
    // The quick way out, without the lock, holds only when no swap files lie beside the database.
    // If one does, a swap may have been interrupted, and recover() has to look at it under the
    // lock.
    if (QFileInfo::exists(file_) && !QFileInfo::exists(TDatabaseSwap::newName(file_)) &&
        !QFileInfo::exists(TDatabaseSwap::oldName(file_)))
        return Result::AlreadyExists;
    if (!QFileInfo::exists(script)) {
        error_ = QStringLiteral("Brak skryptu tworzącego bazę: ") + script;
        return Result::Failed;
    }
    FbEnvironment::useFolder(pathFB_);
    // One creator at a time; a second one waits and then finds the file.
    TDbLock lock(file_);
    if (!lock.attachShared(FbEnvironment::lockFolder(), 15000) || !lock.lockGuard(300000)) {
        error_ = lock.error();
        return Result::Failed;
    }
    notice_ = TDatabaseSwap::recover(file_);
    // Asked again under the lock: another creator may have finished while this one waited, or
    // recover() may have put the file back.
    if (QFileInfo::exists(file_))
        return Result::AlreadyExists;
    error_ = TDatabaseSwap::leftovers(file_);
    if (!error_.isEmpty())
        return Result::Failed;

    // Made under a work name: a start killed half-way leaves no file that
    // would be taken for a database.
    const QString work = file_ + QStringLiteral(".init");
    // A work file left by a killed start would make CREATE DATABASE fail.
    QFile::remove(work);
    if (!createEmpty(work, settings.password) || !runBaseScript(work, QString(), settings.password)) {
        QFile::remove(work);
        return Result::Failed;
    }
    // The content goes to disk before the real name exists; otherwise a power failure could leave
    // that name on an incomplete database.
    TDatabaseSwap::syncFile(work);
    // link() never replaces a file: the database appears whole or not at all.
    const bool linked =
        ::link(QFile::encodeName(work).constData(), QFile::encodeName(file_).constData()) == 0;
    // After a successful link both names belong to the same file, so this removes only the work
    // name. After a failed one it deletes the unused copy.
    QFile::remove(work);
    TDatabaseSwap::syncFolderOf(file_);
    if (!linked) {
        if (QFileInfo::exists(file_))
            return Result::AlreadyExists;
        error_ = QStringLiteral("Nie można utworzyć pliku bazy danych: ") + file_;
        return Result::Failed;
    }
    return Result::Created;
}

TDatabaseCreator::Result TDatabaseCreator::createOnServer(const QString &host, const QString &password) {
    const QString conn = QStringLiteral("TalironCreateProbe");
    bool exists = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), conn);
        db.setHostName(host);
        db.setDatabaseName(file_);
        db.setUserName(QStringLiteral("SYSDBA"));
        db.setPassword(password);
        // An open that fails for whatever reason counts as no database. With a wrong password, for
        // instance, the CREATE DATABASE that follows fails too and supplies the message.
        exists = db.open();
        db.close();
    }
    // The QSqlDatabase object has to be gone before its connection is removed, hence the inner
    // block; Qt otherwise warns that the connection is still in use.
    QSqlDatabase::removeDatabase(conn);
    if (exists)
        return Result::AlreadyExists;
    // CREATE DATABASE takes host and file in one string, such as srv:/data/a.fdb, while
    // runBaseScript sets the host on the connection and gets the bare file.
    const QString target = host + QLatin1Char(':') + file_;
    if (!createEmpty(target, password))
        return Result::Failed;
    return runBaseScript(file_, host, password) ? Result::Created : Result::Failed;
}

bool TDatabaseCreator::runBaseScript(const QString &target, const QString &host, const QString &password) {
    bool ok = false;
    const QString conn = QStringLiteral("TalironCreate");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), conn);
        db.setHostName(host);
        db.setDatabaseName(target);
        db.setUserName(QStringLiteral("SYSDBA"));
        db.setPassword(password);
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        if (!db.open()) {
            error_ = QStringLiteral("Nie można otworzyć nowej bazy: ") + db.lastError().text();
        } else {
            TSqlScript run(db);
            // The script counts as done only when runFile succeeded and no statement was recorded
            // as failed.
            ok = run.runFile(pathSQL_ + baseScriptName()) && run.failures().isEmpty();
            if (!ok)
                error_ = QStringLiteral("Skrypt tworzący bazę nie wykonał się: ") +
                         run.failures().join(QStringLiteral("; "));
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(conn);
    return ok;
}

bool TDatabaseCreator::createEmpty(const QString &target, const QString &password) {
    FbClient client(pathFB_);
    if (!client.ok()) {
        error_ = QStringLiteral("Brak biblioteki klienta Firebird (libfbclient).");
        return false;
    }
    const QByteArray sql =
        (QStringLiteral("CREATE DATABASE ") + sqlQuoted(target) + QStringLiteral(" USER 'SYSDBA' PASSWORD ") +
         sqlQuoted(password) + QStringLiteral(" PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8"))
            .toUtf8();
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    // Both handles start at zero because there is nothing to attach to yet; the statement itself
    // fills db. Length 0 marks the text as zero-terminated, 3 is the SQL dialect, and a non-zero
    // result means failure.
    if (client.executeImmediate(status, &db, &tr, 0, sql.constData(), 3, nullptr)) {
        error_ = QStringLiteral("Nie można utworzyć bazy danych: ") + client.message(status);
        return false;
    }
    // CREATE DATABASE leaves its connection open; it is closed here, before runBaseScript opens
    // its own.
    client.detach(status, &db);
    return true;
}
