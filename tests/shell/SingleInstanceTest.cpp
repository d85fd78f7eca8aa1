#include "shell/SingleInstance.h"

#include "common/TestHome.h"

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
    const QString viaDots = dir.path() + QStringLiteral("/sub/../Taliron");
    QFile::link(exe, dir.filePath(QStringLiteral("link")));
    EXPECT_EQ(TSingleInstance::serverName(exe), TSingleInstance::serverName(viaDots));
    EXPECT_EQ(TSingleInstance::serverName(exe),
              TSingleInstance::serverName(dir.filePath(QStringLiteral("link"))));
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
    QSignalSpy activated(&first, &TSingleInstance::activateRequested);

    TSingleInstance second(exe);
    EXPECT_FALSE(second.acquire());
    EXPECT_TRUE(activated.wait(3000));

    // A copy of the program in another folder runs on its own.
    TSingleInstance elsewhere(makeFile(dir, QStringLiteral("Kopia")));
    EXPECT_TRUE(elsewhere.acquire());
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
    EXPECT_FALSE(activated.wait(300));
}

// The real program: a second start ends with 0 while the first runs.
TEST(SingleInstance, SecondStartOfTheProgramExitsZero) {
    const QString exe = TestHome::binDir() + QStringLiteral("Taliron");
    if (!QFileInfo::exists(exe))
        GTEST_SKIP() << "Taliron is not built";
    TestHome home; // no database: the first copy waits on its message
    QProcess first;
    first.setProgram(exe);
    first.setArguments({QStringLiteral("--home"), home.path()});
    first.start();
    ASSERT_TRUE(first.waitForStarted(5000));
    // Wait until the first copy listens.
    QElapsedTimer t;
    t.start();
    bool listening = false;
    while (!listening && t.elapsed() < 15000 && first.state() == QProcess::Running) {
        QLocalSocket probe;
        probe.connectToServer(TSingleInstance::serverName(exe));
        listening = probe.waitForConnected(100);
        if (!listening)
            QThread::msleep(100);
    }
    ASSERT_TRUE(listening) << first.readAllStandardError().toStdString();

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
} // namespace
