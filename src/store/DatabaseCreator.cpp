#include "store/DatabaseCreator.h"

#include "store/DbSettings.h"
#include "store/FbEnvironment.h"
#include "store/SqlScript.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>

#include <dlfcn.h>
#include <ibase.h>

#include <memory>

namespace {
// The client library, loaded for this one call.
struct FbClient {
    void *handle = nullptr;
    decltype(&isc_dsql_execute_immediate) executeImmediate = nullptr;
    decltype(&isc_detach_database) detach = nullptr;
    decltype(&fb_interpret) interpret = nullptr;

    explicit FbClient(const QString &pathFB) {
        const QByteArray local = (pathFB + QStringLiteral("libfbclient.so")).toLocal8Bit();
        for (const char *name : {local.constData(), "libfbclient.so.2", "libfbclient.so"}) {
            handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
            if (handle)
                break;
        }
        if (!handle)
            return;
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
        while (interpret(buf, sizeof buf, &p) > 0) {
            if (!text.isEmpty())
                text += QStringLiteral("; ");
            text += QString::fromLocal8Bit(buf);
        }
        return text;
    }
};

QString sqlQuoted(QString text) {
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}
} // namespace

TDatabaseCreator::TDatabaseCreator(QString pathSQL, QString pathFB, QString pathINI, QString pathEXE)
    : pathSQL_(std::move(pathSQL)), pathFB_(std::move(pathFB)), pathINI_(std::move(pathINI)),
      pathEXE_(std::move(pathEXE)) {
    file_ = TDbSettings::load(pathINI_, pathEXE_).databaseFile;
}

TDatabaseCreator::Result TDatabaseCreator::create() {
    error_.clear();
    if (QFileInfo::exists(file_))
        return Result::AlreadyExists;
    const QString script = pathSQL_ + baseScriptName();
    if (!QFileInfo::exists(script)) {
        error_ = QStringLiteral("Brak skryptu tworzącego bazę: ") + script;
        return Result::Failed;
    }
    FbEnvironment::useFolder(pathFB_);
    const TDbSettings settings = TDbSettings::load(pathINI_, pathEXE_);
    if (!createEmpty(settings.password))
        return Result::Failed;

    bool ok = false;
    const QString conn = QStringLiteral("TalironCreate");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), conn);
        db.setDatabaseName(file_);
        db.setUserName(QStringLiteral("SYSDBA"));
        db.setPassword(settings.password);
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        if (!db.open()) {
            error_ = QStringLiteral("Nie można otworzyć nowej bazy: ") + db.lastError().text();
        } else {
            TSqlScript run(db);
            ok = run.runFile(script) && run.failures().isEmpty();
            if (!ok)
                error_ = QStringLiteral("Skrypt tworzący bazę nie wykonał się: ") +
                         run.failures().join(QStringLiteral("; "));
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(conn);
    if (!ok) {
        // A half-made file would be taken for a database at the next start.
        QFile::remove(file_);
        return Result::Failed;
    }
    return Result::Created;
}

bool TDatabaseCreator::createEmpty(const QString &password) {
    FbClient client(pathFB_);
    if (!client.ok()) {
        error_ = QStringLiteral("Brak biblioteki klienta Firebird (libfbclient).");
        return false;
    }
    const QByteArray sql =
        (QStringLiteral("CREATE DATABASE ") + sqlQuoted(file_) + QStringLiteral(" USER 'SYSDBA' PASSWORD ") +
         sqlQuoted(password) + QStringLiteral(" PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8"))
            .toUtf8();
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    if (client.executeImmediate(status, &db, &tr, 0, sql.constData(), 3, nullptr)) {
        error_ = QStringLiteral("Nie można utworzyć bazy danych: ") + client.message(status);
        return false;
    }
    client.detach(status, &db);
    return true;
}
