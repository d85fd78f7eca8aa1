#include "StoreTestUtil.h"

#include "shell/PathInit.h"
#include "store/DatabaseSwap.h"
#include "store/dmJPK.h"

#include <QFile>

namespace {
using Step = TDatabaseSwap::Step;

// The compacted copy beside the database: the same database with one more
// company, so that a test can tell which of the two a start opened.
void makeCompactedCopy(const TestHome &home) {
    const QString db = home.file("TALIRON.GDB");
    ASSERT_TRUE(QFile::copy(db, db + ".new"));
    QSqlDatabase c = QSqlDatabase::addDatabase("QIBASE", "copy");
    c.setDatabaseName(db + ".new");
    c.setUserName("SYSDBA");
    ASSERT_TRUE(c.open()) << c.lastError().text().toStdString();
    QSqlQuery(c).exec("INSERT INTO JPKFIRMY (ID, NIP) VALUES (-1, 'KOPIA')");
    c.close();
    c = QSqlDatabase();
    QSqlDatabase::removeDatabase("copy");
}

struct Started {
    bool ok;
    bool onCopy;
    QString notice;
    QString refusal;
};

Started start(const TestHome &home) {
    TPathInit paths(home.path());
    TdmJPK dm;
    Started s{dm.isDBOK(), false, dm.notice(), dm.refusal()};
    if (dm.isDBOK()) {
        QSqlQuery q(dm.Connection());
        s.onCopy = q.exec("SELECT COUNT(*) FROM JPKFIRMY WHERE NIP = 'KOPIA'") && q.next() &&
                   q.value(0).toInt() == 1;
    }
    return s;
}
} // namespace

// The compaction dies before each step of the swap (or completes): the next
// start opens a whole database, the original until the rename and the copy
// after it, and leaves no file of the compaction behind.
TEST(DatabaseSwap, AStartAfterACrashAtAnyStepOpensAWholeDatabase) {
    struct Case {
        std::optional<Step> crashBefore;
        bool onCopy;
        bool notice;
    } cases[] = {
        {Step::Sync, false, true},   {Step::DropStaleOld, false, true}, {Step::Link, false, true},
        {Step::Rename, false, true}, {std::nullopt, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.crashBefore ? int(*c.crashBefore) : -1);
        TestHome home(TestHome::Db::Upgraded);
        makeCompactedCopy(home);
        // An original an earlier compaction kept, which no start has removed.
        QFile::copy(home.file("TALIRON.GDB"), home.file("TALIRON.GDB.old"));
        QString error;
        const bool swapped = TDatabaseSwap::swapIn(home.file("TALIRON.GDB"), home.file("TALIRON.GDB.new"),
                                                   &error, [&](Step next) { return next != c.crashBefore; });
        EXPECT_EQ(swapped, !c.crashBefore) << error.toStdString();

        const Started s = start(home);
        ASSERT_TRUE(s.ok) << s.refusal.toStdString();
        EXPECT_EQ(s.onCopy, c.onCopy);
        EXPECT_EQ(!s.notice.isEmpty(), c.notice) << s.notice.toStdString();
        EXPECT_FALSE(QFile::exists(home.file("TALIRON.GDB.new")));
        EXPECT_FALSE(QFile::exists(home.file("TALIRON.GDB.old")));
    }
}

// What the earlier swap (two renames) left when it died between them: the
// original under .old, the copy under .new. The start brings the original
// back and says so; db-check does the same; initdb never makes an empty
// database beside such files.
TEST(DatabaseSwap, OriginalComesBackFromBetweenTwoRenames) {
    TestHome home(TestHome::Db::Upgraded);
    makeCompactedCopy(home);
    ASSERT_TRUE(QFile::rename(home.file("TALIRON.GDB"), home.file("TALIRON.GDB.old")));

    QString out, err;
    EXPECT_EQ(home.runCli({"initdb"}, &out, &err), 0) << err.toStdString();
    EXPECT_TRUE(out.contains("przerwane")) << out.toStdString();
    EXPECT_TRUE(out.contains("już istnieje")) << out.toStdString();
    const Started s = start(home);
    ASSERT_TRUE(s.ok) << s.refusal.toStdString();
    EXPECT_FALSE(s.onCopy);
    EXPECT_FALSE(QFile::exists(home.file("TALIRON.GDB.old")));
    EXPECT_FALSE(QFile::exists(home.file("TALIRON.GDB.new")));

    // Only an unverified copy: nothing is made or opened in its place.
    TestHome lost(TestHome::Db::Upgraded);
    ASSERT_TRUE(QFile::rename(lost.file("TALIRON.GDB"), lost.file("TALIRON.GDB.new")));
    EXPECT_EQ(lost.runCli({"initdb"}, &out, &err), 3);
    EXPECT_TRUE(err.contains("TALIRON.GDB.new")) << err.toStdString();
    EXPECT_EQ(lost.runCli({"db-check"}, &out, &err), 3);
    EXPECT_TRUE(err.contains("przerwanego kompaktowania")) << err.toStdString();
    EXPECT_FALSE(QFile::exists(lost.file("TALIRON.GDB")));
    EXPECT_TRUE(QFile::exists(lost.file("TALIRON.GDB.new")));
}
