#include "StoreTestUtil.h"

#include "../documents/DocumentsTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <unistd.h>

namespace {
// A small file system filled to its last byte (tmpfs: mounting it needs
// root, otherwise the test skips).
class FullDisk {
public:
    explicit FullDisk(int megabytes) {
        if (::geteuid() != 0)
            return;
        path_ = dir_.path() + "/disk/";
        QDir().mkpath(path_);
        mounted_ = QProcess::execute("mount", {"-t", "tmpfs", "-o", QString("size=%1m").arg(megabytes),
                                               "tmpfs", path_}) == 0;
    }
    ~FullDisk() {
        if (mounted_)
            QProcess::execute("umount", {"-l", path_});
    }
    bool mounted() const { return mounted_; }
    QString path() const { return path_; }
    void fill() {
        QFile f(path_ + "filler");
        f.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        const QByteArray block(4096, 'x');
        while (f.write(block) == block.size()) {
        }
        while (f.write("x", 1) == 1) {
        }
    }

private:
    QTemporaryDir dir_;
    QString path_;
    bool mounted_ = false;
};

struct CliRun {
    int code;
    QProcess::ExitStatus status;
    QString out, err;
};

CliRun cli(const QStringList &args,
           const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(TestHome::binDir() + "taliron-cli", args);
    p.waitForFinished(120000);
    return {p.exitCode(), p.exitStatus(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}
} // namespace

// At 0 bytes free the database engine would die on its mapped lock files
// (SIGBUS, no word); the command checks first and says so. A merge says so
// too, and leaves no file that looks complete.
TEST(DiskFull, CommandsSaySoInsteadOfDying) {
    FullDisk disk(24);
    if (!disk.mounted())
        GTEST_SKIP() << "needs root to mount a small tmpfs";
    const TestHome source(TestHome::Db::Upgraded);
    const QString home = disk.path() + "home/";
    for (const char *sub : {"ini", "fb", "sql"})
        QDir().mkpath(home + sub);
    ASSERT_TRUE(QFile::copy(source.file("TALIRON.GDB"), home + "TALIRON.GDB"));
    disk.fill();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FIREBIRD_LOCK", home + "fb/"); // the engine's files on the full disk
    const CliRun check = cli({"--home", home, "db-check"}, env);
    EXPECT_EQ(check.status, QProcess::NormalExit);
    EXPECT_EQ(check.code, 3);
    EXPECT_TRUE(check.err.contains("Za mało miejsca na dysku")) << check.err.toStdString();

    const QString merged = disk.path() + "merged.xml";
    const CliRun merge = cli({"--home", source.path(), "merge", "-o", merged, doctest::fixture("v3-a.xml"),
                              doctest::fixture("v3-b.xml")});
    EXPECT_EQ(merge.code, 3);
    EXPECT_TRUE(merge.out.contains("Brak miejsca na dysku")) << merge.out.toStdString();
    EXPECT_FALSE(QFile::exists(merged));
}

// SIGTERM in the middle of a store: the store stops, rolls back and says it
// was stopped (not that the database refused rows); the file stays.
TEST(Stop, SigtermDuringAStoreIsReportedAsAStop) {
    TestHome home(TestHome::Db::Upgraded);
    QTemporaryDir work;
    const QString file = work.filePath("big.xml");
    doctest::writeGeneratedV3(file, 60000, 0);
    QProcess store;
    store.start(TestHome::binDir() + "taliron-cli", {"--home", home.path(), "store", file});
    store.setReadChannel(QProcess::StandardError);
    QByteArray err;
    while (!err.contains("Zapisywanie") && store.waitForReadyRead(30000))
        err += store.readAllStandardError();
    ASSERT_TRUE(err.contains("Zapisywanie")) << err.toStdString();
    ::kill(pid_t(store.processId()), SIGTERM);
    ASSERT_TRUE(store.waitForFinished(60000));
    err += store.readAllStandardError();
    EXPECT_EQ(store.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(store.exitCode(), 3);
    EXPECT_TRUE(err.contains("przerwany na żądanie (sygnał SIGTERM)")) << err.toStdString();
    EXPECT_FALSE(err.contains("odrzuciła")) << err.toStdString();
    EXPECT_TRUE(QFile::exists(file));
    TestDb db(home);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM JPKDOKUMENTY").toInt(), 0);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM JPK_SPRZEDAZWIERSZE").toInt(), 0);
}
