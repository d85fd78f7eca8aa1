#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

// Runs a Firebird SQL script as isql would: statements end with the current
// terminator (SET TERM changes it), comments and quoted text are skipped
// over, COMMIT commits, DDL is committed as it runs (so later statements
// see the objects it made). A failing statement is recorded and the run goes
// on with the next one; dropping an object that does not exist is not a
// failure. The connection is committed at the end.
class TSqlScript {
public:
    explicit TSqlScript(QSqlDatabase db);

    // Splits a script into its statements (without terminators).
    static QStringList split(const QString &script);

    // Runs the file (UTF-8). False only when the file cannot be read or the
    // final commit fails; failed statements are in failures().
    bool runFile(const QString &fileName);
    bool runText(const QString &script);

    // Statements the predicate accepts are passed over (an upgrade passes
    // over the objects that exist, so a script cut short completes).
    void setSkip(std::function<bool(const QString &statement)> skip) { skip_ = std::move(skip); }

    // "statement: error" for each statement that failed in the last run.
    const QStringList &failures() const { return failures_; }
    int executed() const { return executed_; }

private:
    bool execute(const QString &statement);

    QSqlDatabase db_;
    std::function<bool(const QString &)> skip_;
    QStringList failures_;
    int executed_ = 0;
};
