/*
 * Resolves a program folder into its subfolder paths, from an explicit argument, the TALIRON_HOME
 * variable or a --home option, and checks the results against temporary folders on disk.
 */
#include "shell/PathInit.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(PathInit, FoldersEndWithSlashAndOnlySqlIniFbAreCreated) {
    QTemporaryDir tmp;
    TPathInit p(tmp.path());
    const QString base = QDir(tmp.path()).absolutePath() + QLatin1Char('/');
    EXPECT_EQ(p.sPathEXE, base);
    EXPECT_EQ(p.sPathSQL, base + "sql/");
    EXPECT_EQ(p.sPathINI, base + "ini/");
    EXPECT_EQ(p.sPathFB, base + "fb/");
    EXPECT_EQ(p.sPathXSD, base + "xsd/");
    EXPECT_EQ(p.sPathXSL, p.sPathXSD);
    EXPECT_TRUE(p.sPathTMP.endsWith('/'));
    EXPECT_EQ(p.sPathJPK, p.sPathTMP);
    for (const char *dir : {"sql", "ini", "fb"})
        EXPECT_TRUE(QFileInfo(base + dir).isDir()) << dir;
    EXPECT_FALSE(QFileInfo::exists(base + "xsd"));
    // Construction alone registers the object: no separate call hands p over.
    EXPECT_EQ(TPathInit::instance(), &p);
}

TEST(PathInit, EnvironmentAndOptionNameTheHome) {
    QTemporaryDir a, b;
    qputenv("TALIRON_HOME", a.path().toLocal8Bit());
    {
        TPathInit p;
        EXPECT_EQ(p.sPathEXE, QDir(a.path()).absolutePath() + '/');
    }
    {
        TPathInit p(b.path()); // --home wins over the environment
        EXPECT_EQ(p.sPathEXE, QDir(b.path()).absolutePath() + '/');
    }
    // The variable belongs to the whole process, so it is cleared before a later TPathInit built
    // without a folder could pick it up.
    qunsetenv("TALIRON_HOME");

    QByteArray dir = b.path().toLocal8Bit();
    char prog[] = "taliron", opt[] = "--home";
    char *argv1[] = {prog, opt, dir.data()};
    EXPECT_EQ(TPathInit::homeFromArgs(3, argv1), b.path());
    QByteArray joined = "--home=" + dir;
    char *argv2[] = {prog, joined.data()};
    EXPECT_EQ(TPathInit::homeFromArgs(2, argv2), b.path());
    // An argc of 1 covers the program name alone, so the option in argv2[1] must stay unread.
    EXPECT_TRUE(TPathInit::homeFromArgs(1, argv2).isEmpty());
}
