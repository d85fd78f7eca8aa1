/*
 * Repeats a transaction whose failure comes from another attachment. retry() drives the loop,
 * pausing before each attempt after the first, and asks is() about failures of both the work and
 * the commit.
 */
#include "store/DbConflict.h"

#include <QRandomGenerator>
#include <QThread>

bool TDbConflict::is(const QSqlError &error) {
    const QString code = error.nativeErrorCode();
    if (code == QLatin1String("-913") || code == QLatin1String("-803"))
        return true;
    return code == QLatin1String("-901") && error.text().contains(QLatin1String("lock conflict"));
}

void TDbConflict::pause(int attempt) {
    // Attempt 2 gives base 40, so the wait is 40 to 199 ms; from attempt 10 on it stays at 200 to
    // 999 ms.
    const int base = 20 * std::min(attempt, 10);
    QThread::msleep(base + QRandomGenerator::global()->bounded(base * 4));
}

bool TDbConflict::retry(QSqlDatabase db, const std::function<bool(QSqlError *error)> &work, QSqlError *error,
                        int attempts) {
    for (int attempt = 1;; ++attempt) {
        if (attempt > 1)
            pause(attempt);
        if (!db.transaction()) {
            *error = db.lastError();
            return false;
        }
        QSqlError failure;
        if (work(&failure)) {
            if (db.commit())
                return true;
            // Read before the rollback, which could replace the last error.
            failure = db.lastError();
        }
        db.rollback();
        *error = failure;
        if (!is(failure) || attempt >= attempts)
            return false;
    }
}
