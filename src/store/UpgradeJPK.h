#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Brings the database up to the schema the program expects. Runs in the
// constructor; every change is guarded by a test on the system tables, so
// an up-to-date database only runs the tests and the clean-up update.
//
// Every object is tested on its own and a script passes over the objects
// that exist, so an upgrade cut short (a killed start) completes on the
// next one. Processes of one machine run it one at a time (the data
// module's lock); on a server, where workstations may meet, a failed pass
// is tried again.
class TUpgradeJPK {
public:
    // Run: bring the database up to date. Probe: only find out whether the
    // schema needs a change; the every-start clean-up runs, nothing else is
    // changed (the data module then upgrades a copy and swaps it in).
    enum class Mode { Run, Probe };

    // connected: whether the data module's connection is open.
    TUpgradeJPK(QSqlDatabase db, bool connected, Mode mode = Mode::Run);

    bool IsUpgradeOk() const { return UpgradeOK; }
    // Probe: a schema change is due.
    bool needsWork() const { return needsWork_; }
    // Names of the scripts run, in order (for diagnostics and tests).
    const QStringList &scriptsRun() const { return scriptsRun_; }
    // Statements that failed inside the scripts or steps.
    const QStringList &failures() const { return failures_; }

private:
    bool step1();
    bool step2();
    bool step3();
    bool step4();
    bool stepStoredDocuments();
    void fillSnapshots();
    bool stepSafety();
    bool stepDocumentNames();
    bool steps();
    bool runSteps();
    bool RunSqlScript(const QString &fileName);
    bool LoadCommonStyle(const QString &fileName);
    static QString ExtractStyleBlock(const QString &text);

    int count(const QString &sql);
    bool columnExists(const QString &table, const QString &column);
    bool relationExists(const QString &name);
    bool allExist(std::initializer_list<const char *> relations);
    bool indexExists(const QString &name);
    // Whether a script statement creates an object that exists already.
    bool createsExisting(const QString &statement);
    void mergeDuplicateCompanies();
    void exec(const QString &sql);

    friend class UpgradeJPKTest;

    void due() const;

    QSqlDatabase db_;
    bool probe_ = false;
    bool needsWork_ = false;
    bool UpgradeOK = false;
    QString sPathXSD, sPathJPK, sPathSQL, sPathINI, sPathXSL, sPathFB, sPathEXE, sPathTMP;
    QStringList scriptsRun_;
    QStringList failures_;
};
