#include "store/DbConnection.h"

#include <QSqlError>

#include <atomic>

namespace {
std::atomic<int> g_serial{0};
} // namespace

TDbConnection::TDbConnection(const TDbSettings &settings) {
    const QString tag = QString::number(++g_serial);
    name_ = QStringLiteral("TalironWorker-") + tag;
    memName_ = QStringLiteral("TalironWorkerMemory-") + tag;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name_);
        configure(db, settings);
        if (!db.open())
            lastError_ = db.lastError().text();
    }
    QSqlDatabase mem = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), memName_);
    mem.setDatabaseName(QStringLiteral(":memory:"));
    mem.open();
}

TDbConnection::~TDbConnection() {
    for (const QString &name : {name_, memName_}) {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

void TDbConnection::configure(QSqlDatabase &db, const TDbSettings &settings) {
    db.setHostName(settings.host);
    db.setDatabaseName(settings.databaseFile);
    db.setUserName(QStringLiteral("SYSDBA"));
    db.setPassword(settings.password);
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
}

bool TDbConnection::isOpen() const {
    return database().isOpen();
}

QSqlDatabase TDbConnection::database() const {
    return QSqlDatabase::database(name_, false);
}

QSqlDatabase TDbConnection::memory() const {
    return QSqlDatabase::database(memName_, false);
}
