/*
 * Gives a worker its own uniquely named connection: the constructor clones and opens it, the
 * accessors find it again by name, and the destructor closes and removes it.
 */
#include "store/ThreadConnection.h"

#include "common/Error.h"

#include <QAtomicInteger>
#include <QSqlError>

namespace {
QAtomicInteger<quint64> g_serial;
} // namespace

TThreadConnection::TThreadConnection(const QString &source) {
    name_ = source + QStringLiteral("-worker-") + QString::number(++g_serial);
    // This overload copies the settings without touching the source
    // connection, so it may be called from any thread.
    QSqlDatabase db = QSqlDatabase::cloneDatabase(source, name_);
    if (!db.isValid()) {
        error_ = QStringLiteral("brak połączenia z bazą danych");
        return;
    }
    if (!db.open())
        error_ = db.lastError().text();
}

TThreadConnection::~TThreadConnection() {
    {
        // The handle lives in a block of its own, because Qt expects no QSqlDatabase copy of a
        // connection to be left when removeDatabase() is called.
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

bool TThreadConnection::isOpen() const {
    return QSqlDatabase::database(name_, false).isOpen();
}

QSqlDatabase TThreadConnection::database() const {
    return QSqlDatabase::database(name_, false);
}

// An open failure surfaces here as an exception, since the constructor only stores its text.
QSqlDatabase TThreadConnection::opened() const {
    if (!isOpen())
        throw TError(QString(QStringLiteral("Nie można ustanowić połączenia z bazą danych: ") + error_));
    return database();
}
