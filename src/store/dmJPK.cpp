#include "store/dmJPK.h"

#include "shell/PathInit.h"
#include "store/DbSettings.h"
#include "store/FbEnvironment.h"
#include "store/UpgradeJPK.h"

#include "store/QueryModel.h"
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace {
TdmJPK *g_dmJPK = nullptr;

const char *const kViewFirmy = "SELECT * FROM JPK_V_FIRMY ORDER BY F_ID";
const char *const kViewDokumenty = "SELECT * FROM JPK_V_DOKUMENTY ORDER BY D_ID";
const char *const kTblUS = "SELECT * FROM SLO_US ORDER BY ID";
const char *const kTblWoj = "SELECT * FROM SLO_WOJ ORDER BY ID";
} // namespace

TdmJPK::TdmJPK(QObject *parent) : QObject(parent) {
    previous_ = g_dmJPK;
    g_dmJPK = this;
    const QString tag = QString::number(quintptr(this), 16);
    connName_ = QStringLiteral("TalironConnection-") + tag;
    memName_ = QStringLiteral("FDConnection1-") + tag;

    if (TPathInit *paths = TPathInit::instance()) {
        sPathSQL = paths->sPathSQL;
        sPathEXE = paths->sPathEXE;
        sPathFB = paths->sPathFB;
        sPathINI = paths->sPathINI;
    }

    QSqlDatabase mem = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), memName_);
    mem.setDatabaseName(QStringLiteral(":memory:"));
    mem.open();

    if (!Connect()) {
        dbOK = false;
        return;
    }
    TUpgradeJPK upgrade(Connection(), true);
    upgradeFailures_ = upgrade.failures();
    dbOK = upgrade.IsUpgradeOk() && openModels();
}

TdmJPK::~TdmJPK() {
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
    const TDbSettings settings = TDbSettings::load(sPathINI, sPathEXE);
    if (settings.host.isEmpty()) {
        // The embedded engine would create nothing, but say why plainly.
        if (!QFileInfo::exists(settings.databaseFile)) {
            lastError_ = QStringLiteral("brak pliku bazy danych: ") + settings.databaseFile;
            return false;
        }
        FbEnvironment::useFolder(sPathFB);
    }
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
        return false;
    }
    return true;
}

void TdmJPK::DisConnect() {
    if (!QSqlDatabase::contains(connName_))
        return;
    QSqlDatabase db = QSqlDatabase::database(connName_, false);
    db.close();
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
        if (!(*it.model)->setQuery(QString::fromLatin1(it.sql), Connection()))
            return false;
    }
    return true;
}

void TdmJPK::closeModels() {
    for (TQueryModel **m : {&viewJPKDokumenty_, &viewJPKFirmy_, &tblJPKUS_, &tblWojewodztwa_}) {
        delete *m;
        *m = nullptr;
    }
}
