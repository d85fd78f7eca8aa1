#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <memory>

class TDbLock;
class TQueryModel;

// The data module: owns the Firebird connection (embedded engine on the
// program folder's TALIRON.GDB, or a server named in the settings), the
// in-memory SQLite connection for local SQL, and the shared read models.
// Creating it connects, runs the schema upgrade and opens the models;
// isConnect()/isDBOK() tell how far it got.
//
// An embedded database is held under TDbLock for as long as the module is
// connected (shared: a compaction waits for it), and its upgrade runs under
// the lock's guard, one process at a time. Before the engine starts, the
// free space of its folders is checked and a compaction cut short is
// mended.
//
// Writes are committed when they complete; the connection runs in
// auto-commit unless a caller opens a transaction of its own. Note the
// driver's auto-commit: a query without an explicit transaction has one of
// its own that commits when the QSqlQuery is destroyed or re-executed (not
// on finish()), so a writer that must be visible at once either scopes its
// query or runs in Connection().transaction() / commit().
//
// Amounts: never select a NUMERIC column as it is. The driver reads it
// through a double (0.1 comes back as 0.09999999999999999), and a row with
// many NUMERIC columns breaks its fetch ("connection shutdown"). Select
// CAST(col AS VARCHAR(32)) and parse the text with TMoney; bind amounts as
// text.
class TdmJPK : public QObject {
    Q_OBJECT
public:
    explicit TdmJPK(QObject *parent = nullptr);
    ~TdmJPK() override;

    bool Connect();
    void DisConnect();
    bool isConnect() const;
    bool isDBOK() const { return dbOK; }
    QSqlDatabase Connection() const;
    // The in-memory SQLite connection (local SQL over in-memory tables).
    QSqlDatabase memory() const;

    // The shared read models (snapshots; call refresh() on them to re-read).
    TQueryModel *ViewJPKFirmy() const { return viewJPKFirmy_; }
    TQueryModel *ViewJPKDokumenty() const { return viewJPKDokumenty_; }
    TQueryModel *tblJPKUS() const { return tblJPKUS_; }
    TQueryModel *tblWojewodztwa() const { return tblWojewodztwa_; }

    // Why the last Connect failed (engine text; never holds the password).
    QString lastError() const { return lastError_; }
    // Why the module refused to connect, in Polish for the user (a full
    // disk, a running compaction, a database of another program folder);
    // empty when the engine failed.
    QString refusal() const { return refusal_; }
    // What the start mended (a compaction cut short), for the user; empty
    // when nothing happened.
    QString notice() const { return notice_; }
    // The database in use: the file, or "host:file" on a server.
    QString databaseName() const { return databaseName_; }
    // Statements of the upgrade's scripts that failed (for diagnostics).
    QStringList upgradeFailures() const { return upgradeFailures_; }

    // The program-wide instance (the one created last), or null.
    static TdmJPK *instance();

private:
    bool openModels();
    void closeModels();
    bool prepareLocal(const QString &file);
    bool upgrade();
    bool upgradeCopy();
    bool othersAttached();
    bool refuse(const QString &why);

    bool dbOK = false;
    QString sPathSQL;
    QString sPathFB;
    QString sPathINI;
    QString dataFolder_;   // where the database lies unless [Baza] Plik says
    QString systemFolder_; // settings for every user; empty: none
    QString connName_;
    QString memName_;
    QString lastError_;
    QString refusal_;
    QString notice_;
    QString databaseName_;
    QString localFile_;
    std::unique_ptr<TDbLock> lock_;
    QStringList upgradeFailures_;
    TQueryModel *viewJPKFirmy_ = nullptr;
    TQueryModel *viewJPKDokumenty_ = nullptr;
    TQueryModel *tblJPKUS_ = nullptr;
    TQueryModel *tblWojewodztwa_ = nullptr;
    TdmJPK *previous_ = nullptr;
};

inline TdmJPK *dmJPK() {
    return TdmJPK::instance();
}
