#pragma once

#include <QSqlDatabase>
#include <QString>

// A database connection of its own for work on another thread: a copy of a
// connection's settings (driver, file or server, user, password, options),
// made and opened in the thread that creates this object, closed and
// removed when it goes. A Qt connection may only be used in the thread that
// made it, so a worker makes one of these first thing.
class TThreadConnection {
public:
    // source: the name of the connection to copy (QSqlDatabase::connectionName()).
    explicit TThreadConnection(const QString &source);
    ~TThreadConnection();
    TThreadConnection(const TThreadConnection &) = delete;
    TThreadConnection &operator=(const TThreadConnection &) = delete;

    bool isOpen() const;
    // Why it could not be opened (the engine's text; never the password).
    QString errorText() const { return error_; }
    QSqlDatabase database() const;
    // The open connection; throws TError (a failure) saying in Polish that
    // the database cannot be reached when it is not open.
    QSqlDatabase opened() const;

private:
    QString name_;
    QString error_;
};
