/*
 * Runs the database compaction end to end on throwaway homes, both in this process through
 * TCompactor and as the separate program VivazizAZU. A test prepares a database, lets the
 * compaction succeed, fail or be refused, then looks at the data, the message and the files left
 * behind. contentDigest compares what the tables hold, because a rebuilt file differs in its
 * bytes; fileDigest compares the bytes where the file must not be touched at all. Environment
 * variables set here belong to the whole process, so they are cleared again before the next test.
 */
#include "../store/StoreTestUtil.h"

#include "../documents/DocumentsTestSupport.h"
#include "compactor/Compactor.h"
#include "compactor_ui/CompactorWindow.h"
#include "shell/InstanceKey.h"
#include "shell/PathInit.h"
#include "store/dmJPK.h"
#include "uikit/ScriptedDialogs.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlRecord>

namespace {
// Every row of every table, in key order, as one digest.
QByteArray contentDigest(const TestHome &home) {
    TestDb db(home, "digest");
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QStringList tables;
    {
        // Views carry a RDB$VIEW_BLR and are left out, as their rows come from the tables. The
        // sorted names fix the order in which tables enter the digest; without it two equal
        // databases could hash differently.
        QSqlQuery q(db.db());
        q.exec("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND "
               "RDB$VIEW_BLR IS NULL ORDER BY 1");
        while (q.next())
            tables << q.value(0).toString();
    }
    for (const QString &t : tables) {
        // Amounts are read as text: the driver reads NUMERIC through a double.
        QStringList cols;
        {
            // Firebird keeps the decimal places as a negative scale, -2 for two places, so a scale
            // below zero marks the columns to cast to text.
            QSqlQuery c(db.db());
            c.prepare("SELECT TRIM(rf.RDB$FIELD_NAME), f.RDB$FIELD_SCALE FROM RDB$RELATION_FIELDS rf JOIN "
                      "RDB$FIELDS f "
                      "ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE WHERE rf.RDB$RELATION_NAME = ? ORDER BY "
                      "rf.RDB$FIELD_POSITION");
            c.addBindValue(t);
            c.exec();
            while (c.next())
                cols << (c.value(1).toInt() < 0
                             ? QString("CAST(%1 AS VARCHAR(32))").arg(c.value(0).toString())
                             : c.value(0).toString());
        }
        QSqlQuery q(db.db());
        // Sorting by position needs at least two columns in the table, and the first two together
        // must tell its rows apart for the order to be fixed.
        EXPECT_TRUE(q.exec("SELECT " + cols.join(", ") + " FROM " + t + " ORDER BY 1, 2"))
            << q.lastError().text().toStdString();
        // The table name goes in first, so rows moved to another table change the digest. The
        // separator after a value keeps "ab", "c" apart from "a", "bc". NULL and an empty text
        // hash alike.
        hash.addData(t.toUtf8());
        while (q.next())
            for (int c = 0; c < q.record().count(); ++c)
                hash.addData((q.value(c).toString() + '\x1f').toUtf8());
        // next() returns false on a failed fetch just as at the end of the rows; without this
        // check a half-read table would pass as a short one.
        EXPECT_FALSE(q.lastError().isValid()) << t.toStdString() << q.lastError().text().toStdString();
    }
    return hash.result();
}

QByteArray fileDigest(const QString &path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Leaves one company, one document and 334 sale rows, with Polish letters and varied amounts for
// the digest to catch a change in.
void fillSomeRows(const TestHome &home) {
    TestDb db(home);
    db.exec("INSERT INTO JPKFIRMY (ID, NIP, NAZWA_SKR) VALUES (-1, '5260001246', 'Zażółć gęślą')");
    db.exec("INSERT INTO JPKDOKUMENTY (ID, ID_FIRMA) SELECT -1, ID FROM JPKFIRMY");
    // The document went in with ID -1, so the ID it really has is read back for the rows that
    // refer to it.
    const int doc = db.scalar("SELECT MAX(ID) FROM JPKDOKUMENTY").toInt();
    db.db().transaction();
    QSqlQuery q(db.db());
    q.prepare("INSERT INTO JPK_SPRZEDAZWIERSZE (ID_DOKUMENTU, LPSPRZEDAZY, NAZWAKONTRAHENTA, K_19, K_20) "
              "VALUES (?, ?, ?, ?, ?)");
    // Row 7 gets K_19 = 7.07 and K_20 = 1.23 (7 / 4 is 1 in whole numbers); row 250 gets 250.50
    // and 62.23.
    for (int i = 1; i <= 500; ++i) {
        q.addBindValue(doc);
        q.addBindValue(i);
        q.addBindValue(QString("Firma %1").arg(i));
        q.addBindValue(QString("%1.%2").arg(i).arg(i % 100, 2, 10, QChar('0')));
        q.addBindValue(QString("%1.23").arg(i / 4));
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    db.db().commit();
    // Takes out rows 3, 6 and so on up to 498, 166 of the 500, so the file holds space that
    // deleted rows gave up.
    db.exec("DELETE FROM JPK_SPRZEDAZWIERSZE WHERE MOD(LPSPRZEDAZY, 3) = 0");
}
} // namespace

TEST(Compactor, KeepsEveryRowAndTheOriginalUntilTheProgramStarts) {
    TestHome home(TestHome::Db::Upgraded);
    fillSomeRows(home);
    const QByteArray before = contentDigest(home);

    // The program runs from another folder on this one (--home).
    qputenv("TALIRON_HOME", home.path().toLocal8Bit());
    // The program's path lies in the build folder, so without TALIRON_HOME the compaction would
    // not find this home. The other tests pass a path inside the home instead.
    TCompactor compactor(TestHome::binDir() + "Taliron");
    compactor.setCounterProgram(TestHome::binDir() + "VivazizAZU");
    EXPECT_EQ(compactor.run(1), TCompactor::Result::Ok) << compactor.message().toStdString();
    // Left set, it would send later tests to a folder that no longer exists.
    qunsetenv("TALIRON_HOME");
    EXPECT_EQ(contentDigest(home), before);
    EXPECT_FALSE(QFile::exists(home.file("TALIRON.GDB.new")));
    EXPECT_FALSE(QFile::exists(home.file("fb/TALIRON.fbk")));
    // The original stays until the program has started on the new file.
    EXPECT_TRUE(QFile::exists(home.file("TALIRON.GDB.old")));
    {
        // Opening the data module is what the program does at its start. It must accept the
        // compacted file without a notice and drop the .old copy, which the plain connection
        // inside contentDigest left in place. The paths object comes first because the module
        // takes its folder from it.
        TPathInit paths(home.path());
        TdmJPK dm;
        ASSERT_TRUE(dm.isDBOK()) << dm.lastError().toStdString();
        EXPECT_TRUE(dm.notice().isEmpty()) << dm.notice().toStdString();
    }
    EXPECT_FALSE(QFile::exists(home.file("TALIRON.GDB.old")));
    EXPECT_EQ(contentDigest(home), before);
}

TEST(Compactor, FailedRestoreLeavesTheOriginalUntouched) {
    TestHome home(TestHome::Db::Upgraded);
    fillSomeRows(home);
    // Opening a database touches its header page, so compare what it holds.
    const QByteArray before = contentDigest(home);

    // A gbak that backs up but cannot restore.
    const QString fake = home.file("fake-gbak.sh");
    // Called with -c, which asks gbak to restore, the script writes the octal mode of its fourth
    // argument, the backup file, into fake-gbak.sh.mode and exits with 1. For anything else it
    // hands over to the real gbak on the PATH.
    QFile script(fake);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // It notes the mode of the backup it was given.
    script.write("#!/bin/sh\nif [ \"$1\" = \"-c\" ]; then stat -c %a \"$4\" > \"$0.mode\"; "
                 "echo 'restore failed: disk full' >&2; exit 1; fi\n"
                 "exec gbak \"$@\"\n");
    // Closing flushes the text to the disk; the script must be complete before the compactor runs
    // it.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("TALIRON_GBAK", fake.toLocal8Bit());
    TCompactor compactor(home.file("Taliron"));
    compactor.setCounterProgram(TestHome::binDir() + "VivazizAZU");
    const TCompactor::Result result = compactor.run(1);
    // Cleared before the checks, since a failed ASSERT leaves the test at once.
    qunsetenv("TALIRON_GBAK");

    EXPECT_EQ(result, TCompactor::Result::Failed);
    // The message must carry gbak's own words from its error output and also tell the user that
    // the data is unchanged ("bez zmian").
    EXPECT_TRUE(compactor.message().contains("disk full")) << compactor.message().toStdString();
    EXPECT_TRUE(compactor.message().contains("bez zmian"));
    EXPECT_EQ(contentDigest(home), before);
    EXPECT_FALSE(QFile::exists(home.file("TALIRON.GDB.new")));
    EXPECT_FALSE(QFile::exists(home.file("fb/TALIRON.fbk")));
    // Every taxpayer's data: the backup is its owner's alone.
    QFile mode(fake + ".mode");
    // The mode had to be noted during the restore, because the backup is already deleted here. 600
    // means read and write for the owner and nothing for group or others.
    ASSERT_TRUE(mode.open(QIODevice::ReadOnly));
    EXPECT_EQ(mode.readAll().trimmed(), "600");
}

TEST(Compactor, WaitsForTheProgramAndRefusesWhileItRuns) {
    TestHome home(TestHome::Db::Upgraded);
    // No one opens this database before the second digest, so even its bytes must stay the same.
    const QByteArray before = fileDigest(home.file("TALIRON.GDB"));
    QLocalServer running;
    // A server listening under the instance name of this home's program stands in for the running
    // program.
    ASSERT_TRUE(running.listen(instanceServerName(home.file("Taliron"))));

    QProcess p;
    p.start(TestHome::binDir() + "VivazizAZU",
            {"--batch", "--no-restart", "--wait", "1", home.file("Taliron")});
    // The server must answer while the compactor probes it.
    QElapsedTimer t;
    t.start();
    // No event loop runs here, so the two short waits do its work: one accepts the probes, the
    // other notices that the process has ended. The loop gives up after 20 seconds.
    while (p.state() != QProcess::NotRunning && t.elapsed() < 20000) {
        running.waitForNewConnection(50);
        while (running.hasPendingConnections())
            delete running.nextPendingConnection();
        p.waitForFinished(10);
    }
    EXPECT_EQ(p.exitCode(), 1) << p.readAllStandardError().toStdString();
    EXPECT_EQ(fileDigest(home.file("TALIRON.GDB")), before);
    running.close();

    // The same command succeeds once the server is closed, which shows that the server alone
    // caused the refusal.
    QProcess again;
    again.start(TestHome::binDir() + "VivazizAZU",
                {"--batch", "--no-restart", "--wait", "1", home.file("Taliron")});
    ASSERT_TRUE(again.waitForFinished(60000));
    EXPECT_EQ(again.exitCode(), 0) << again.readAllStandardError().toStdString();
}

// A store is attached while the compaction wants the database: the
// compaction refuses, or waits and then compacts with the document in.
TEST(Compactor, NeverSwapsTheFileUnderARunningStore) {
    TestHome home(TestHome::Db::Upgraded);
    QTemporaryDir work;
    const QString file = work.filePath("big.xml");
    // 60000 sale rows keep the store busy long enough for both compactions to meet it at work.
    doctest::writeGeneratedV3(file, 60000, 0);

    QProcess store;
    store.start(TestHome::binDir() + "taliron-cli", {"--home", home.path(), "store", file});
    store.setReadChannel(QProcess::StandardError);
    QByteArray progress;
    // waitForReadyRead watches the channel chosen above, standard error, where the progress is
    // printed. The loop also ends when the process exits or stays silent for 30 seconds, and the
    // ASSERT then reports what was read.
    while (!progress.contains("Zapisywanie") && store.waitForReadyRead(30000))
        progress += store.readAllStandardError();
    ASSERT_TRUE(progress.contains("Zapisywanie")) << progress.toStdString();

    TCompactor impatient(home.file("Taliron"));
    impatient.setCounterProgram(TestHome::binDir() + "VivazizAZU");
    // A wait of 0 must give up at once while the store still holds the database.
    EXPECT_EQ(impatient.run(0), TCompactor::Result::Refused);
    EXPECT_TRUE(impatient.message().contains("inne programy")) << impatient.message().toStdString();

    TCompactor patient(home.file("Taliron"));
    patient.setCounterProgram(TestHome::binDir() + "VivazizAZU");
    QStringList lines;
    patient.setProgress([&](const QString &line) { lines << line; });
    EXPECT_EQ(patient.run(300), TCompactor::Result::Ok) << patient.message().toStdString();
    EXPECT_TRUE(lines.contains("Czekam, aż inne programy zamkną bazę danych..."))
        << lines.join("|").toStdString();
    ASSERT_TRUE(store.waitForFinished(60000));
    EXPECT_EQ(store.exitCode(), 0) << store.readAllStandardError().toStdString();

    TestDb db(home);
    // The document was stored before the swap and must be found whole in the new file; a swap
    // under the running store would lose it.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM JPKDOKUMENTY").toInt(), 1);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM JPK_SPRZEDAZWIERSZE").toInt(), 60000);
}

// A scheduled job has no display.
TEST(Compactor, BatchModeNeedsNoDisplay) {
    TestHome home(TestHome::Db::Upgraded);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too, since a value such as "offscreen" would hide a need for a display.
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(name);
    p.setProcessEnvironment(env);
    p.start(TestHome::binDir() + "VivazizAZU",
            {"--batch", "--no-restart", "--wait", "1", home.file("Taliron")});
    ASSERT_TRUE(p.waitForFinished(120000));
    // Qt aborts a windowed program that finds no display, and that would show here as a crash.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

TEST(Compactor, WindowShowsTheStepsAndTheOutcome) {
    TestHome home(TestHome::Db::Upgraded);
    TScriptedDialogs answers;
    TDialogsScope scope(&answers);
    TCompactor compactor(home.file("Taliron"));
    compactor.setCounterProgram(TestHome::binDir() + "VivazizAZU");
    TCompactorWindow window(&compactor, 1);
    QStringList steps;
    QObject::connect(&window, &TCompactorWindow::progress, [&](const QString &s) { steps << s; });
    QSignalSpy finished(&window, &TCompactorWindow::finished);
    window.show();
    window.start();
    // wait() runs the event loop and counts only a signal that arrives meanwhile, so start() must
    // return before the work is over.
    ASSERT_TRUE(finished.wait(120000));
    EXPECT_EQ(window.result(), TCompactor::Result::Ok);
    EXPECT_TRUE(steps.contains("Tworzę kopię zapasową...")) << steps.join("|").toStdString();
    // The whole list is compared, so a second message would fail the test as well.
    EXPECT_EQ(answers.messages, QStringList{"Baza danych została skompaktowana."});
    EXPECT_EQ(window.stepText(), "Baza danych została skompaktowana.");
}

// An attachment outside the program's lock (another tool on the file) is
// still seen by the engine: the compaction refuses and leaves the file.
TEST(Compactor, RefusesWhileTheEngineReportsOtherAttachments) {
    TestHome home(TestHome::Db::Upgraded);
    // This connection must stay open until run() has returned; it does not take the program's own
    // lock.
    TestDb other(home, "other-tool");
    TCompactor compactor(home.file("Taliron"));
    compactor.setCounterProgram(TestHome::binDir() + "VivazizAZU");
    EXPECT_EQ(compactor.run(1), TCompactor::Result::Refused);
    EXPECT_TRUE(compactor.message().contains("inne połączenia")) << compactor.message().toStdString();
    // Neither file may exist: the refusal comes before the database is replaced.
    EXPECT_FALSE(QFile::exists(home.file("TALIRON.GDB.new")));
    EXPECT_FALSE(QFile::exists(home.file("TALIRON.GDB.old")));
}
