#pragma once

#include <QSqlDatabase>
#include <QString>

// The engine sweeps a database by itself, in a thread of the process that
// notices, once the transactions between the oldest interesting one and the
// oldest snapshot are more than the database's sweep interval. Ordinary work
// leaves one there; a transaction that died (a store killed half-way, a
// crash) leaves its garbage and more. With an interval of 1 the start after
// such a death sweeps the garbage away, and ordinary work never sweeps.
class TDbSweepInterval {
public:
    static constexpr int kInterval = 1;

    // The interval of the database db is attached to; -1 when it cannot be
    // read.
    static int current(const QSqlDatabase &db);
    // Sets kInterval when the database has another, through an attachment
    // of its own (the setting is made when attaching). host empty: the
    // embedded engine. False with the engine's reason.
    static bool ensure(const QSqlDatabase &db, const QString &host, const QString &file,
                       const QString &password, QString *why = nullptr);
};
