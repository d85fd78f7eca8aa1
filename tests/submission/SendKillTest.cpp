// A send killed at each stage boundary, a gateway that fails the end of a
// send, and a filing whose proof the database lost: the journal tells the
// truth, and what the gateway took is found again.
#include "SubmissionTestSupport.h"

#include "common/DbHelpers.h"
#include "shell/PathInit.h"
#include "store/dmJPK.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace subtest;

namespace {

QString childBinary() {
    return TestHome::binDir() + "taliron-send-child";
}

// The journal's lines of taliron-cli history, without the heading.
QStringList historyRows(const TestHome &home, int id) {
    QString out, err;
    EXPECT_EQ(home.runCli({"history", QString::number(id)}, &out, &err), 0) << err.toStdString();
    QStringList rows = out.trimmed().split('\n');
    return rows.mid(2);
}

QString column(const QString &row, int n) {
    return row.split('\t').value(n);
}

int storeV3(const TestHome &home) {
    QTemporaryDir dir;
    const QString file = dir.filePath("v3.xml");
    EXPECT_TRUE(QFile::copy(TestHome::fixturesDir() + "documents/v3-a.xml", file));
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QString out, err;
    EXPECT_EQ(home.runCli({"store", file}, &out, &err), 0) << err.toStdString();
    return out.trimmed().split('\n').last().trimmed().toInt();
}

} // namespace

// One document, a child killed after each stage in turn. Every row says how
// far its attempt came; from stage 3 on it holds the reference number. The
// next send takes over the dead process's claim, asks the gateway about the
// attempt that stopped short and sends again only when the gateway has not
// taken it; after the kill that followed stage 5 a status query fetches the
// receipt, and no new send is made.
TEST(SendKill, AKillAtEachStageBoundaryLeavesARowThatTellsTheTruth) {
    SimGateway sim;
    ASSERT_FALSE(sim.url().isEmpty()) << "the local gateway did not start";
    RealHome real(sim.url());
    const int id = storeV3(real.home);
    QString out, err;
    for (int stage = 1; stage <= 5; ++stage) {
        SCOPED_TRACE(stage);
        QProcess child;
        child.start(childBinary(), {real.home.path(), QString::number(id), QString::number(stage), "--test"});
        ASSERT_TRUE(child.waitForFinished(60000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().toStdString();

        const QStringList rows = historyRows(real.home, id);
        ASSERT_EQ(rows.size(), stage);
        const QString last = rows.last();
        EXPECT_EQ(column(last, 4), QString("%1/5").arg(stage)) << last.toStdString();
        EXPECT_EQ(column(last, 3) == "-", stage < 3) << last.toStdString();
        EXPECT_EQ(column(last, 5), stage < 5 ? "niedokończona (proces przerwany)" : "wysłana, UPO oczekuje")
            << last.toStdString();
        // The attempt before, stopped after stage 3 or 4, was asked about
        // first: the gateway had not taken it (100, 101).
        if (stage >= 4) {
            const QString code = column(rows[stage - 2], 6);
            EXPECT_TRUE(code == "100" || code == "101") << rows[stage - 2].toStdString();
        }
    }
    // After stage 5 the gateway has the whole filing: the next send takes
    // over the dead process's claim, asks, and sends nothing.
    const QString key = QString::number(id);
    EXPECT_EQ(real.home.runCli({"send", key, "--test"}, &out, &err), 1) << out.toStdString();
    EXPECT_TRUE(out.contains("najpierw pytam bramkę")) << out.toStdString();
    EXPECT_TRUE(out.contains("proces już nie działa")) << out.toStdString();
    EXPECT_TRUE(out.contains("został już przyjęty przez bramkę")) << out.toStdString();
    EXPECT_EQ(historyRows(real.home, id).size(), 5);
    // A status query fetches its receipt.
    EXPECT_EQ(real.home.runCli({"status", key, "--test", "--wait", "60"}, &out, &err), 0)
        << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.contains("√ UPO dostępne")) << out.toStdString();
    EXPECT_EQ(column(historyRows(real.home, id).last(), 5), "przyjęta, UPO zapisane");
}

// FinishUpload answers 500: the attempt keeps its reference number and its
// stage; the next send finds the session unfinished (101) and sends again.
// Then the proof is lost from the database: the gateway's 170 names the
// original, which becomes the document's filing with its receipt.
TEST(SendKill, AFailedFinishThenANewSendAndADuplicateNamingTheOriginal) {
    SimGateway sim;
    ASSERT_FALSE(sim.url().isEmpty()) << "the local gateway did not start";
    RealHome real(sim.url());
    const int id = storeV3(real.home);
    const QString key = QString::number(id);
    QString out, err;
    sim.fault("finish:500");
    EXPECT_EQ(real.home.runCli({"send", key, "--test"}, &out, &err), 3) << out.toStdString();
    QStringList rows = historyRows(real.home, id);
    ASSERT_EQ(rows.size(), 1);
    const QString first = column(rows[0], 3);
    EXPECT_EQ(first.size(), 32) << rows[0].toStdString();
    EXPECT_TRUE(out.contains("Numer Referencyjny: [" + first + "]")) << out.toStdString();
    EXPECT_TRUE(out.contains("Sprawdź UPO dokumentu")) << out.toStdString();
    EXPECT_EQ(column(rows[0], 4), "4/5");

    ASSERT_EQ(real.home.runCli({"send", key, "--test"}, &out, &err), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("kod 101")) << out.toStdString();
    ASSERT_EQ(real.home.runCli({"status", key, "--test", "--wait", "60"}, &out, &err), 0)
        << out.toStdString();
    rows = historyRows(real.home, id);
    ASSERT_EQ(rows.size(), 2);
    const QString filed = column(rows[1], 3);

    // The database loses the proof (an old backup): the gateway knows it.
    TestHome &home = real.home;
    {
        TPathInit paths(home.path());
        TdmJPK dm;
        testdb::exec(dm.Connection(), "DELETE FROM JPK_WYSYLKI");
    }
    ASSERT_EQ(home.runCli({"send", key, "--test"}, &out, &err), 1) << out.toStdString();
    EXPECT_TRUE(out.contains("duplikat (kod 170)")) << out.toStdString();
    EXPECT_TRUE(out.contains("√ UPO dostępne")) << out.toStdString();
    rows = historyRows(home, id);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(column(rows[0], 5), "duplikat wcześniejszej wysyłki");
    EXPECT_TRUE(rows[0].contains("(oryginał: " + filed + ")")) << rows[0].toStdString();
    EXPECT_EQ(column(rows[1], 3), filed);
    EXPECT_EQ(column(rows[1], 5), "przyjęta, UPO zapisane");
}
