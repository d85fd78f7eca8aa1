#pragma once

#include "store/DbSettings.h"

#include <QSqlDatabase>
#include <QString>

// A connection of its own to the program's database, for work on another
// thread: a QSqlDatabase belongs to the thread that made it, so a worker
// makes this one where it runs and drops it before it ends. It opens the
// database the data module has open (TdmJPK::settings()) with the same
// options; the engine's environment is the data module's.
class TDbConnection {
public:
    explicit TDbConnection(const TDbSettings &settings);
    ~TDbConnection();
    TDbConnection(const TDbConnection &) = delete;
    TDbConnection &operator=(const TDbConnection &) = delete;

    bool isOpen() const;
    // Why the connection did not open (engine text; never the password).
    QString lastError() const { return lastError_; }
    QSqlDatabase database() const;

    // Sets the options every connection of the program opens with.
    static void configure(QSqlDatabase &db, const TDbSettings &settings);

private:
    QString name_;
    QString lastError_;
};
