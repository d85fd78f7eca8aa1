#pragma once

#include <QString>
#include <QStringList>

// The engine's own check of a database: "gfix -v -full -n" (every page,
// nothing mended) when no other process is attached, otherwise the online
// validation of the services manager (tables and indices, while others
// work). The password reaches the tools through their environment, never
// their command line.
class TDbValidation {
public:
    // host: empty for the embedded engine, else the server ("host/port").
    TDbValidation(QString host, QString databaseFile, QString password);

    // False when the check could not run (error()); otherwise findings()
    // lists what the engine found, empty for a sound database.
    bool run();
    QString method() const { return method_; }
    QStringList findings() const { return findings_; }
    QString error() const { return error_; }

private:
    bool runTool(const QString &program, const QStringList &args, QString *output);

    QString host_, file_, password_, method_, error_;
    QStringList findings_;
};
