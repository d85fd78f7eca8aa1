/*
 * Gives a worker a named Qt connection and removes it again. The constructor registers and opens
 * it under a name unique in the process, and the other methods look it up by that name, so no
 * handle is kept as a member.
 */
#include "store/DbConnection.h"

#include <QSqlError>

#include <atomic>

namespace {
std::atomic<int> g_serial{0};
} // namespace

TDbConnection::TDbConnection(const TDbSettings &settings) {
    const QString tag = QString::number(++g_serial);
    name_ = QStringLiteral("TalironWorker-") + tag;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name_);
        configure(db, settings);
        if (!db.open())
            lastError_ = db.lastError().text();
    }
}

TDbConnection::~TDbConnection() {
    {
        // This handle must be gone before removeDatabase(), hence the inner block; false keeps the
        // lookup from opening the connection.
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name_);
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
