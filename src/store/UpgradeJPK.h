#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Brings the database up to the schema the program expects. Runs in the
// constructor; every change is guarded by a test on the system tables, so
// an up-to-date database only runs the tests and the clean-up update.
class TUpgradeJPK {
public:
    // connected: whether the data module's connection is open.
    TUpgradeJPK(QSqlDatabase db, bool connected);

    bool IsUpgradeOk() const { return UpgradeOK; }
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
    bool RunSqlScript(const QString &fileName);
    bool LoadCommonStyle(const QString &fileName);
    static QString ExtractStyleBlock(const QString &text);

    int count(const QString &sql);
    bool columnExists(const QString &table, const QString &column);
    void exec(const QString &sql);

    friend class UpgradeJPKTest;

    QSqlDatabase db_;
    bool UpgradeOK = false;
    QString sPathXSD, sPathJPK, sPathSQL, sPathINI, sPathXSL, sPathFB, sPathEXE, sPathTMP;
    QStringList scriptsRun_;
    QStringList failures_;
};
