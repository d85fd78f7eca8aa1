#pragma once

#include <QString>
#include <QStringList>

// The engine's own check of a database, after letting it sweep away the
// garbage of transactions that died: "gfix -v -full" (every page) when no
// other process is attached, otherwise the online validation of the
// services manager (tables and indices, while others work). The password
// reaches the tools through their environment, never their command line.
//
// The engine sorts what it finds into errors and warnings. Errors are
// damage. Warnings are space a transaction that died (a store killed
// half-way) left behind: pages allocated but never linked (orphans), an
// index page it split, back versions nobody reads; no row is affected. The
// engine releases orphan pages itself when they are all it finds; anything
// else is freed by a compaction (backup and restore).
class TDbValidation {
public:
    // host: empty for the embedded engine, else the server ("host/port").
    TDbValidation(QString host, QString databaseFile, QString password);

    // False when the check could not run (error()); otherwise damage() and
    // reclaimable() say what the engine found, both empty for a sound
    // database.
    bool run();
    QString method() const { return method_; }
    // The engine's errors, one line each.
    QStringList damage() const { return damage_; }
    // The engine's warnings, one line each.
    QStringList reclaimable() const { return reclaimable_; }
    // Pages among the warnings: what a compaction would free.
    qint64 reclaimablePages() const { return reclaimablePages_; }
    // The orphan pages were all the engine found, and it released them for
    // reuse.
    bool released() const { return released_; }
    // Why the sweep before the check failed (the check ran all the same).
    QString sweepError() const { return sweepError_; }
    QString error() const { return error_; }

private:
    bool runTool(const QString &program, const QStringList &args, QString *output);
    void sweep();
    // Sorts gfix's summary into damage and warnings.
    void readSummary(const QString &output);

    QString host_, file_, password_, method_, error_, sweepError_;
    QStringList damage_, reclaimable_;
    qint64 reclaimablePages_ = 0;
    bool orphansOnly_ = false;
    bool released_ = false;
};
