#include "StoreTestUtil.h"

#include "../documents/DocumentsTestSupport.h"
#include "store/DbSweepInterval.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>

namespace {
struct CliRun {
    int code;
    QString out, err;
};

CliRun cli(const TestHome &home, const QStringList &args) {
    QProcess p;
    p.start(TestHome::binDir() + "taliron-cli", QStringList{"--home", home.path()} + args);
    p.waitForFinished(300000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// A store killed with SIGKILL while it writes rows.
void killStoreHalfWay(const TestHome &home, const QString &file) {
    QProcess store;
    store.start(TestHome::binDir() + "taliron-cli", {"--home", home.path(), "store", file});
    store.setReadChannel(QProcess::StandardError);
    QByteArray err;
    while (!err.contains("Zapisywanie: 30%") && store.waitForReadyRead(60000))
        err += store.readAllStandardError();
    ASSERT_TRUE(err.contains("Zapisywanie: 30%")) << err.toStdString();
    ::kill(pid_t(store.processId()), SIGKILL);
    ASSERT_TRUE(store.waitForFinished(60000));
    ASSERT_EQ(store.exitStatus(), QProcess::CrashExit);
}
} // namespace

// What a store killed half-way leaves is space, not damage: db-check says
// so and how much a compaction would free, exits 0, and lets the engine
// sweep the dead transaction's garbage (the start after a death sweeps by
// itself too: the interval is 1). Real damage still fails the check.
TEST(KilledStore, LeavesReclaimableSpaceThatTheCheckTellsFromDamage) {
    TestHome home(TestHome::Db::Upgraded);
    QTemporaryDir work;
    const QString file = work.filePath("big.xml");
    doctest::writeGeneratedV3(file, 100000, 0);
    ASSERT_EQ(cli(home, {"list"}).code, 0); // a start sets the sweep interval
    killStoreHalfWay(home, file);

    const CliRun check = cli(home, {"db-check"});
    EXPECT_EQ(check.code, 0) << check.out.toStdString() << check.err.toStdString();
    EXPECT_TRUE(check.out.contains("nie znaleziono błędów")) << check.out.toStdString();
    EXPECT_TRUE(check.out.contains("To nie jest uszkodzenie")) << check.out.toStdString();
    const QRegularExpressionMatch space =
        QRegularExpression(R"(plik zmniejszy się co najmniej o (\d+\.\d) MB)").match(check.out);
    ASSERT_TRUE(space.hasMatch() || check.out.contains("Silnik zwolnił to miejsce"))
        << check.out.toStdString();
    if (space.hasMatch()) {
        EXPECT_GT(space.captured(1).toDouble(), 1.0);
    }
    {
        TestDb db(home);
        // Nothing half-stored, the garbage swept, the interval kept.
        EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM JPKDOKUMENTY").toInt(), 0);
        EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM JPK_SPRZEDAZWIERSZE").toInt(), 0);
        EXPECT_LE(db.scalar("SELECT MON$OLDEST_ACTIVE - MON$OLDEST_TRANSACTION FROM MON$DATABASE").toInt(),
                  1);
        EXPECT_EQ(TDbSweepInterval::current(db.db()), TDbSweepInterval::kInterval);
    }
    // The database works on: the same file stores whole.
    const CliRun stored = cli(home, {"store", file});
    EXPECT_EQ(stored.code, 0) << stored.err.toStdString();

    // A data page of the rows marked as another table's is damage.
    qint64 pageSize = 0;
    int relation = 0;
    {
        TestDb db(home);
        pageSize = db.scalar("SELECT MON$PAGE_SIZE FROM MON$DATABASE").toLongLong();
        relation = db.scalar("SELECT RDB$RELATION_ID FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = "
                             "'JPK_SPRZEDAZWIERSZE'")
                       .toInt();
    }
    ASSERT_GT(pageSize, 0);
    {
        QFile gdb(home.file("TALIRON.GDB"));
        ASSERT_TRUE(gdb.open(QIODevice::ReadWrite));
        // A data page (type 5) keeps its table's number at byte 20.
        qint64 page = gdb.size() / pageSize - 1;
        for (; page > 0; --page) {
            ASSERT_TRUE(gdb.seek(page * pageSize));
            const QByteArray head = gdb.read(24);
            if (head.at(0) == 5 && (uchar(head.at(20)) | uchar(head.at(21)) << 8) == relation)
                break;
        }
        ASSERT_GT(page, 0);
        ASSERT_TRUE(gdb.seek(page * pageSize + 20));
        ASSERT_EQ(gdb.write("\xfe\x7f", 2), 2);
    }
    const CliRun damaged = cli(home, {"db-check"});
    EXPECT_EQ(damaged.code, 3) << damaged.out.toStdString() << damaged.err.toStdString();
    EXPECT_TRUE(damaged.err.contains("znalazło błędy")) << damaged.err.toStdString();
    EXPECT_FALSE(damaged.out.contains("To nie jest uszkodzenie")) << damaged.out.toStdString();
}
