#include "app/SingleInstance.h"

#include "common/TestHome.h"
#include "shell/InstanceKey.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Opening for writing creates an empty file, and the QFile destructor closes it. The file has to
// exist on disk because a canonical path can be resolved only for something that exists.
QString makeFile(const QTemporaryDir &dir, const QString &name) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    return path;
}

TEST(SingleInstance, NameFollowsTheCanonicalPathWithoutCase) {
    QTemporaryDir dir;
    const QString exe = makeFile(dir, QStringLiteral("Taliron"));
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    // The ".." step resolves only because the folder "sub" was created above.
    const QString viaDots = dir.path() + QStringLiteral("/sub/../Taliron");
    QFile::link(exe, dir.filePath(QStringLiteral("link")));
    EXPECT_EQ(TSingleInstance::serverName(exe), TSingleInstance::serverName(viaDots));
    EXPECT_EQ(TSingleInstance::serverName(exe),
              TSingleInstance::serverName(dir.filePath(QStringLiteral("link"))));
    // Neither path exists, so nothing can be resolved on disk. The two spellings differ only in
    // case and must still give one name.
    EXPECT_EQ(TSingleInstance::serverName(dir.filePath(QStringLiteral("missing/APP"))),
              TSingleInstance::serverName(dir.filePath(QStringLiteral("missing/app"))));
    const QString other = makeFile(dir, QStringLiteral("Taliron2"));
    EXPECT_NE(TSingleInstance::serverName(exe), TSingleInstance::serverName(other));
}

TEST(SingleInstance, SecondCopyAsksTheFirstToComeToTheFront) {
    QTemporaryDir dir;
    const QString exe = makeFile(dir, QStringLiteral("Taliron"));
    TSingleInstance first(exe);
    ASSERT_TRUE(first.acquire());
    // The spy has to be connected before the second copy calls acquire(), or an early signal would
    // go unrecorded.
    QSignalSpy activated(&first, &TSingleInstance::activateRequested);

    TSingleInstance second(exe);
    EXPECT_FALSE(second.acquire());
    // wait() runs the event loop for up to 3 s and counts only signals that arrive during the
    // call, so the request has to be delivered from here.
    EXPECT_TRUE(activated.wait(3000));

    // A copy of the program in another folder runs on its own.
    TSingleInstance elsewhere(makeFile(dir, QStringLiteral("Kopia")));
    EXPECT_TRUE(elsewhere.acquire());
}

// A later start hands its files to the running copy ("open with" from the
// desktop), paths with blanks, Polish letters and new lines intact. An
// installed program runs once per user: another user's copy has its own name.
TEST(SingleInstance, LaterStartHandsOverItsFiles) {
    QTemporaryDir dir;
    const QString exe = makeFile(dir, QStringLiteral("Taliron"));
    TSingleInstance first(exe);
    ASSERT_TRUE(first.acquire());
    QSignalSpy activated(&first, &TSingleInstance::activateRequested);
    QSignalSpy opened(&first, &TSingleInstance::openRequested);
    const QStringList files{QStringLiteral("/dane/JPK marzec/źródło.xml"), QStringLiteral("/a\nb.xml")};
    TSingleInstance second(exe);
    EXPECT_FALSE(second.acquire(files));
    ASSERT_TRUE(opened.wait(3000));
    EXPECT_EQ(activated.size(), 1);
    EXPECT_EQ(opened[0][0].toStringList(), files);

    EXPECT_NE(instanceServerName(exe, true), instanceServerName(exe, false));
    EXPECT_EQ(instanceServerName(exe, true), instanceServerName(exe, true));
}

TEST(SingleInstance, StrangeRequestsAreIgnored) {
    QTemporaryDir dir;
    const QString exe = makeFile(dir, QStringLiteral("Taliron"));
    TSingleInstance first(exe);
    ASSERT_TRUE(first.acquire());
    QSignalSpy activated(&first, &TSingleInstance::activateRequested);
    QLocalSocket s;
    s.connectToServer(TSingleInstance::serverName(exe));
    ASSERT_TRUE(s.waitForConnected(1000));
    s.write("format c:\n");
    s.waitForBytesWritten(1000);
    // Success here is the timeout itself, so a passing run spends the full 300 ms.
    EXPECT_FALSE(activated.wait(300));
}

// A copy that died leaves its socket file behind: the next copy takes the
// name over and is reached there.
TEST(SingleInstance, SocketLeftByACopyThatDiedIsTakenOver) {
    QTemporaryDir dir;
    const QString exe = makeFile(dir, QStringLiteral("Taliron"));
    const QString path = TSingleInstance::socketPath(TSingleInstance::serverName(exe));
    {
        QFile left(path);
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    }
    TSingleInstance first(exe);
    ASSERT_TRUE(first.acquire());
    QSignalSpy activated(&first, &TSingleInstance::activateRequested);
    TSingleInstance second(exe);
    EXPECT_FALSE(second.acquire());
    EXPECT_TRUE(activated.wait(3000));
    // Only its owner may talk to it.
    EXPECT_EQ(QFileInfo(path).permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
}

QString programPath() {
    return TestHome::binDir() + QStringLiteral("Taliron");
}

// Starts the program on a folder and waits until it listens as the running copy.
bool startProgram(QProcess &p, const TestHome &home) {
    p.setProgram(programPath());
    p.setArguments({QStringLiteral("--home"), home.path()});
    p.start();
    if (!p.waitForStarted(5000))
        return false;
    QElapsedTimer t;
    t.start();
    // Polls for up to 20 s, each round taking at most about 100 ms to connect plus 100 ms of
    // sleep. A program that exits early ends the loop at once, and the caller then prints its
    // error output.
    while (t.elapsed() < 20000 && p.state() == QProcess::Running) {
        QLocalSocket probe;
        probe.connectToServer(TSingleInstance::serverName(programPath()));
        if (probe.waitForConnected(100))
            return true;
        QThread::msleep(100);
    }
    return false;
}

// The real program: a second start ends with 0 while the first runs.
TEST(SingleInstance, SecondStartOfTheProgramExitsZero) {
    if (!QFileInfo::exists(programPath()))
        GTEST_SKIP() << "Taliron is not built";
    TestHome home; // no database: the first copy waits on its message
    QProcess first;
    ASSERT_TRUE(startProgram(first, home)) << first.readAllStandardError().toStdString();
    const QString exe = programPath();

    // The same executable path gives the same server name, which is what makes this start the
    // second copy.
    QProcess second;
    second.setProgram(exe);
    second.setArguments({QStringLiteral("--home"), home.path()});
    second.start();
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished(5000);
}

// A terminate request closes the running program the normal way, database
// connection included, instead of leaving it hanging.
TEST(SingleInstance, ProgramEndsOnTerminate) {
    if (!QFileInfo::exists(programPath()))
        GTEST_SKIP() << "Taliron is not built";
    TestHome home(TestHome::Db::Upgraded);
    QProcess program;
    ASSERT_TRUE(startProgram(program, home)) << program.readAllStandardError().toStdString();
    QThread::msleep(2000); // let it settle in its event loop with the database open
    program.terminate();
    const bool ended = program.waitForFinished(15000);
    // The kill comes before the assertion, since a failed ASSERT_TRUE leaves the test immediately.
    if (!ended)
        program.kill();
    ASSERT_TRUE(ended);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}
} // namespace
