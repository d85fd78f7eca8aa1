#include "FbServer.h"

#include "../documents/DocumentsTestSupport.h"
#include "common/DbHelpers.h"
#include "common/TestHome.h"

#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <memory>

namespace {
struct CliRun {
    int code;
    QString out, err;
};

// Several processes started at once; waits for all of them.
QList<CliRun> atOnce(const QList<std::pair<QString, QStringList>> &commands) {
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const auto &[program, args] : commands) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->start(program, args);
    }
    QList<CliRun> runs;
    for (auto &p : processes) {
        EXPECT_TRUE(p->waitForFinished(300000));
        runs << CliRun{p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1,
                       QString::fromUtf8(p->readAllStandardOutput()),
                       QString::fromUtf8(p->readAllStandardError())};
    }
    return runs;
}

// A program folder on the suite's server database, made and upgraded once.
class Server : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = std::make_unique<TestFbServer>();
        if (!server_->unavailable().isEmpty())
            return;
        home_ = std::make_unique<TestHome>();
        server_->configure(home_->path(), server_->dataDir() + "TALIRON.GDB");
        QString out, err;
        ASSERT_EQ(home_->runCli({"initdb"}, &out, &err), 0) << err.toStdString();
        ASSERT_EQ(home_->runCli({"db-check"}, &out, &err), 0) << out.toStdString() << err.toStdString();
    }
    static void TearDownTestSuite() {
        // The test's own connection goes before the server and the client
        // library do.
        if (QSqlDatabase::contains("server")) {
            QSqlDatabase::database("server", false).close();
            QSqlDatabase::removeDatabase("server");
        }
        home_.reset();
        server_.reset();
    }
    void SetUp() override {
        if (!server_->unavailable().isEmpty())
            GTEST_SKIP() << server_->unavailable().toStdString();
    }

    // A connection of the test's own to the server database.
    QSqlDatabase db() {
        if (!QSqlDatabase::contains("server")) {
            QSqlDatabase d = QSqlDatabase::addDatabase("QIBASE", "server");
            d.setHostName(server_->host());
            d.setDatabaseName(server_->dataDir() + "TALIRON.GDB");
            d.setUserName("SYSDBA");
            d.setPassword(server_->password());
            d.setConnectOptions("ISC_DPB_LC_CTYPE=UTF8");
            EXPECT_TRUE(d.open()) << d.lastError().text().toStdString();
        }
        return QSqlDatabase::database("server");
    }
    int scalar(const QString &sql) { return testdb::scalar(db(), sql, {}, testdb::Row::Required).toInt(); }
    // A statement in a transaction of its own (a query commits when it goes).
    int returningId(const QString &sql, const QVariantList &binds = {}) {
        QSqlQuery q(db());
        q.prepare(sql);
        for (const QVariant &v : binds)
            q.addBindValue(v);
        EXPECT_TRUE(q.exec() && q.next()) << sql.toStdString() << q.lastError().text().toStdString();
        return q.value(0).toInt();
    }
    QList<int> newDocuments(int count) {
        const int firma = returningId("INSERT INTO JPKFIRMY (ID, NIP) VALUES (-1, NULL) RETURNING ID");
        QList<int> ids;
        for (int i = 0; i < count; ++i)
            ids << returningId("INSERT INTO JPKDOKUMENTY (ID, ID_FIRMA) VALUES (-1, ?) RETURNING ID",
                               {firma});
        return ids;
    }
    static QStringList text(const QList<int> &ids) {
        QStringList t;
        for (int id : ids)
            t << QString::number(id);
        return t;
    }
    static QString cli() { return TestHome::binDir() + "taliron-cli"; }
    static QString helper() { return TestHome::binDir() + "../tests/bin/tal-claim-helper"; }

    static std::unique_ptr<TestFbServer> server_;
    static std::unique_ptr<TestHome> home_;
    QTemporaryDir dir_;
};
std::unique_ptr<TestFbServer> Server::server_;
std::unique_ptr<TestHome> Server::home_;
} // namespace

// Two workstations store documents of one company at the same moment,
// first when the company is new and then when both refresh it: both stores
// succeed (the conflicting step waits and is tried again) and the company
// has one row.
TEST_F(Server, TwoStoresOfOneCompanyAtOnceKeepOneCompanyRow) {
    int round = 0;
    for (const char *nip : {"5261040828", "5261040828"}) {
        QList<std::pair<QString, QStringList>> stores;
        for (int i = 0; i < 2; ++i) {
            const QString file = dir_.filePath(QString("doc-%1-%2.xml").arg(round).arg(i));
            doctest::writeGeneratedV3(file, 12000 + 100 * i + round, 200, nip);
            stores.append({cli(), {"--home", home_->path(), "store", file}});
        }
        for (const CliRun &r : atOnce(stores))
            EXPECT_EQ(r.code, 0) << r.err.toStdString();
        ++round;
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM JPKFIRMY WHERE NIP = '5261040828'"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM JPKDOKUMENTY d JOIN JPKFIRMY f ON f.ID = d.ID_FIRMA WHERE f.NIP = "
                     "'5261040828'"),
              4);
}

// Two sending batches claim the same documents at once: each document goes
// to exactly one of them, and a document sent already to neither.
TEST_F(Server, TwoBatchesNeverClaimOneDocument) {
    // Whether a document may be sent again is the send journal's to say;
    // the claim only keeps two batches apart.
    const QList<int> ids = newDocuments(120);
    const QStringList args = QStringList{home_->path(), "claim"} + text(ids);
    const QList<CliRun> runs = atOnce({{helper(), args}, {helper(), args}});
    QSet<QString> all;
    int total = 0;
    for (const CliRun &r : runs) {
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QStringList got = r.out.split('\n', Qt::SkipEmptyParts);
        total += got.size();
        all.unite(QSet<QString>(got.cbegin(), got.cend()));
    }
    EXPECT_EQ(total, all.size()); // no document twice
    EXPECT_EQ(all.size(), ids.size());
    // Released when the batches ended.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM JPKDOKUMENTY WHERE REZERWACJA IS NOT NULL"), 0);
}

// Two workstations tick and untick the same documents at once through the
// send view's statements: no marking fails on the other's.
TEST_F(Server, TwoWorkstationsMarkTheSameDocumentsAtOnce) {
    const QStringList args = QStringList{home_->path(), "mark", "20"} + text(newDocuments(20));
    for (const CliRun &r : atOnce({{helper(), args}, {helper(), args}}))
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
}
