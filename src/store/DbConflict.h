#pragma once

#include <QSqlDatabase>
#include <QSqlError>

#include <functional>

// What another attachment's work at the same moment makes a statement fail
// with: an update conflict or deadlock (SQLCODE -913), a lock conflict
// (-901), or a duplicate key a concurrent, now committed, insert took
// (-803). Tried again in a new transaction, the statement sees the other
// work and succeeds (or finds its work done).
namespace TDbConflict {
bool is(const QSqlError &error);

// Runs work in a transaction of its own, committed at once; while it fails
// with a conflict it is rolled back and run again, up to attempts times,
// after a short random pause. work returns false and sets the error when a
// statement fails. False with the last error when it never succeeded.
bool retry(QSqlDatabase db, const std::function<bool(QSqlError *error)> &work, QSqlError *error,
           int attempts = 10);

// The pause before the given attempt (2, 3, ...): growing, with jitter so
// that two workstations do not meet again.
void pause(int attempt);
} // namespace TDbConflict
