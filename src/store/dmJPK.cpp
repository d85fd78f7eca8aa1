#include "store/dmJPK.h"

#include "shell/PathInit.h"
#include "store/DatabaseSwap.h"
#include "store/DbLock.h"
#include "store/DbSettings.h"
#include "store/DbSweepInterval.h"
#include "store/DiskSpace.h"
#include "store/FbEnvironment.h"
#include "store/UpgradeJPK.h"

#include "store/QueryModel.h"
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace {
// The most recently constructed instance, which instance() hands out; each object remembers the
// one before it, so nested lifetimes restore it.
TdmJPK *g_dmJPK = nullptr;

const char *const kViewFirmy = "SELECT * FROM JPK_V_FIRMY ORDER BY F_ID";
const char *const kViewDokumenty = "SELECT * FROM JPK_V_DOKUMENTY ORDER BY D_ID";
const char *const kTblUS = "SELECT * FROM SLO_US ORDER BY ID";
const char *const kTblWoj = "SELECT * FROM SLO_WOJ ORDER BY ID";

// How long a start waits for a running compaction.
constexpr int kCompactionWaitMs = 15000;
} // namespace

TdmJPK::TdmJPK(QObject *parent) : QObject(parent) {
    previous_ = g_dmJPK;
    g_dmJPK = this;
    const QString tag = QString::number(quintptr(this), 16);
    connName_ = QStringLiteral("TalironConnection-") + tag;
    memName_ = QStringLiteral("FDConnection1-") + tag;

    if (TPathInit *paths = TPathInit::instance()) {
        sPathSQL = paths->sPathSQL;
        sPathFB = paths->sPathFB;
        sPathINI = paths->sPathINI;
        dataFolder_ = paths->dataFolder();
        systemFolder_ = paths->systemFolder();
    }

    QSqlDatabase mem = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), memName_);
    mem.setDatabaseName(QStringLiteral(":memory:"));
    mem.open();

    if (!Connect()) {
        dbOK = false;
        return;
    }
    const bool upgraded = upgrade();
    // The next process may start (it waited for the guard while this one
    // connected and upgraded).
    if (lock_)
        lock_->unlockGuard();
    dbOK = upgraded && openModels();
    // A store killed half-way leaves garbage the engine then sweeps at the
    // start after it (TDbSweepInterval); without the setting nothing is lost.
    if (dbOK) {
        const TDbSettings settings = TDbSettings::load(sPathINI, dataFolder_, systemFolder_);
        TDbSweepInterval::ensure(Connection(), settings.host, settings.databaseFile, settings.password);
    }
    // The program has started on the database: the original of a finished
    // compaction may go.
    if (dbOK && !localFile_.isEmpty())
        TDatabaseSwap::finish(localFile_);
}

bool TdmJPK::upgrade() {
    if (lock_) {
        // Most starts find the schema up to date and change nothing else.
        TUpgradeJPK probe(Connection(), true, TUpgradeJPK::Mode::Probe);
        // A probe that reports success ends the upgrade here, without the cost of an exclusive
        // lock or a copy.
        if (probe.IsUpgradeOk())
            return true;
        // Alone with the file, the changes go to a copy that replaces the
        // database whole: a start killed half-way leaves the original.
        if (lock_->tryExclusive() && !othersAttached()) {
            // Leaves the connection reopened on success, so falling back to the shared lock
            // afterwards lets others in on the finished database.
            const bool ok = upgradeCopy();
            lock_->shared();
            return ok;
        }
    }
    // Reached for a server, or for a local file that others are using: the changes are made in
    // place.
    TUpgradeJPK upgrade(Connection(), true);
    upgradeFailures_ = upgrade.failures();
    return upgrade.IsUpgradeOk();
}

bool TdmJPK::othersAttached() {
    // Attachments outside the program's lock (another tool on the file).
    QSqlQuery q(Connection());
    // A query that fails or returns no row counts as "others attached", so doubt leads to the
    // in-place upgrade and never to swapping the file.
    return !q.exec(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> "
                                  "CURRENT_CONNECTION AND COALESCE(MON$SYSTEM_FLAG, 0) = 0")) ||
           !q.next() || q.value(0).toInt() > 0;
}

bool TdmJPK::upgradeCopy() {
    const QString copy = TDatabaseSwap::upgradeName(localFile_);
    QSqlDatabase db = Connection();
    // The copy needs its own size on top of the usual minimum: a 300 MB database asks for 300 MB
    // more than kMinFree.
    const bool room = TDiskSpace::shortage({QFileInfo(localFile_).absolutePath()},
                                           TDiskSpace::kMinFree + QFileInfo(localFile_).size())
                          .isEmpty();
    // Closed so that the file is copied at rest and can be replaced later; db shares the named
    // connection, so Connection() is closed too until the reopening below.
    db.close();
    QFile::remove(copy);
    if (!room || !QFile::copy(localFile_, copy)) {
        // No room for a copy: the changes go to the file itself.
        QFile::remove(copy);
        if (!db.open())
            return false;
        TUpgradeJPK upgrade(db, true);
        upgradeFailures_ = upgrade.failures();
        return upgrade.IsUpgradeOk();
    }
    bool ok = false;
    const QString name = connName_ + QStringLiteral("-upgrade");
    {
        // The clone takes over user, password and options, and only the file differs. The inner
        // block destroys the handle before removeDatabase(), which requires that no handle is left
        // in use.
        QSqlDatabase work = QSqlDatabase::cloneDatabase(db, name);
        work.setDatabaseName(copy);
        if (work.open()) {
            TUpgradeJPK upgrade(work, true);
            upgradeFailures_ = upgrade.failures();
            ok = upgrade.IsUpgradeOk();
            work.close();
        } else {
            upgradeFailures_ << work.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    QString error;
    // Both connections are closed by now, so the files can be exchanged. A failed upgrade never
    // gets here, and the original stays as it was.
    if (ok && !TDatabaseSwap::swapIn(localFile_, copy, &error)) {
        upgradeFailures_ << error;
        ok = false;
    }
    if (!ok)
        QFile::remove(copy);
    // Even a successful swap counts as failure when the database can't be reopened, because the
    // models need the connection.
    if (!db.open()) {
        lastError_ = db.lastError().text();
        return false;
    }
    return ok;
}

TdmJPK::~TdmJPK() {
    // The models hold queries on the connection, so they go first.
    closeModels();
    if (isConnect())
        DisConnect();
    QSqlDatabase::removeDatabase(connName_);
    {
        QSqlDatabase mem = QSqlDatabase::database(memName_, false);
        mem.close();
    }
    QSqlDatabase::removeDatabase(memName_);
    if (g_dmJPK == this)
        g_dmJPK = previous_;
}

TdmJPK *TdmJPK::instance() {
    return g_dmJPK;
}

bool TdmJPK::Connect() {
    lastError_.clear();
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QIBASE"))) {
        lastError_ = QStringLiteral("brak sterownika Firebird (QIBASE)");
        return false;
    }
    refusal_.clear();
    notice_.clear();
    localFile_.clear();
    const TDbSettings settings = TDbSettings::load(sPathINI, dataFolder_, systemFolder_);
    databaseName_ = settings.host.isEmpty() ? settings.databaseFile
                                            : settings.host + QLatin1Char(':') + settings.databaseFile;
    if (settings.host.isEmpty() && !prepareLocal(settings.databaseFile))
        return false;
    QSqlDatabase db = QSqlDatabase::contains(connName_)
                          ? QSqlDatabase::database(connName_, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), connName_);
    db.setHostName(settings.host);
    db.setDatabaseName(settings.databaseFile);
    db.setUserName(QStringLiteral("SYSDBA"));
    db.setPassword(settings.password);
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!db.open()) {
        lastError_ = db.lastError().text();
        lock_.reset();
        return false;
    }
    return true;
}

bool TdmJPK::refuse(const QString &why) {
    // refusal_ is filled only here, so callers can tell a deliberate refusal from a missing file
    // or a driver error, which set lastError_ alone.
    lastError_ = refusal_ = why;
    lock_.reset();
    return false;
}

bool TdmJPK::prepareLocal(const QString &file) {
    // Space first: the engine maps files in its lock folder, and a full disk
    // would kill the process without a word.
    const QString shortage = TDiskSpace::shortage({sPathFB, QFileInfo(file).absolutePath()});
    if (!shortage.isEmpty())
        return refuse(shortage);
    // A missing file isn't final while a compaction's old or new file exists: recover() may bring
    // it back, but only once the lock is held, so the existence test is repeated after it.
    const bool leftFromCompaction =
        QFileInfo::exists(TDatabaseSwap::oldName(file)) || QFileInfo::exists(TDatabaseSwap::newName(file));
    if (!QFileInfo::exists(file) && !leftFromCompaction) {
        // The embedded engine would create nothing, but say why plainly.
        lastError_ = QStringLiteral("brak pliku bazy danych: ") + file;
        return false;
    }
    // Set before lockFolder() is asked and before the driver first opens a database.
    FbEnvironment::useFolder(sPathFB);
    lock_ = std::make_unique<TDbLock>(file);
    // With the guard: one start at a time connects and upgrades.
    if (!lock_->attachShared(FbEnvironment::lockFolder(), kCompactionWaitMs, {}, true))
        return refuse(lock_->error());
    // Under the lock no compaction runs: what one left behind can be mended.
    notice_ = TDatabaseSwap::recover(file);
    if (!QFileInfo::exists(file)) {
        const QString why = TDatabaseSwap::leftovers(file);
        if (!why.isEmpty())
            return refuse(why);
        lastError_ = QStringLiteral("brak pliku bazy danych: ") + file;
        lock_.reset();
        return false;
    }
    // Set last, so a non-empty localFile_ means that the file exists and the lock was obtained.
    localFile_ = file;
    return true;
}

void TdmJPK::DisConnect() {
    if (!QSqlDatabase::contains(connName_))
        return;
    QSqlDatabase db = QSqlDatabase::database(connName_, false);
    // Closed before the lock goes, so no other process gains the file while this one still has it
    // open.
    db.close();
    lock_.reset();
}

bool TdmJPK::isConnect() const {
    return QSqlDatabase::contains(connName_) && QSqlDatabase::database(connName_, false).isOpen();
}

QSqlDatabase TdmJPK::Connection() const {
    return QSqlDatabase::database(connName_, false);
}

QSqlDatabase TdmJPK::memory() const {
    return QSqlDatabase::database(memName_, false);
}

bool TdmJPK::openModels() {
    struct Item {
        TQueryModel **model;
        const char *sql;
    };
    const Item items[] = {{&viewJPKFirmy_, kViewFirmy},
                          {&viewJPKDokumenty_, kViewDokumenty},
                          {&tblJPKUS_, kTblUS},
                          {&tblWojewodztwa_, kTblWoj}};
    for (const Item &it : items) {
        *it.model = new TQueryModel(this);
        // Stops at the first failing query. The model is already stored in its member by then, so
        // closeModels() frees it as well.
        if (!(*it.model)->setQuery(QString::fromLatin1(it.sql), Connection()))
            return false;
    }
    return true;
}

void TdmJPK::closeModels() {
    // Works on the addresses of the members so that each can be nulled; deleting a null one does
    // nothing, so a partly opened set can be closed too.
    for (TQueryModel **m : {&viewJPKDokumenty_, &viewJPKFirmy_, &tblJPKUS_, &tblWojewodztwa_}) {
        delete *m;
        *m = nullptr;
    }
}
