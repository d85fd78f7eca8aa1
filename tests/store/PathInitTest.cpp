/*
 * Checks where the program looks for its folders and its database settings. TPathInit is tried
 * with a given home and with TALIRON_HOME, TFolderLayout with the place of the executable, and
 * TDbSettings with one or two ini files. The tests build their trees in temporary folders and
 * compare the resulting paths with ones composed from them. Environment variables belong to the
 * whole process, so a test that changes one must undo that before the next test runs.
 */
#include "shell/PathInit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The xsd folder gets a path but is not created, and two pairs share a folder: sPathXSL equals
// sPathXSD and sPathJPK equals sPathTMP. instance() must give the very object constructed here.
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
    EXPECT_EQ(TPathInit::instance(), &p);
}

TEST(PathInit, EnvironmentAndOptionNameTheHome) {
    QTemporaryDir a, b;
    qputenv("TALIRON_HOME", a.path().toLocal8Bit());
    {
        // The scope ends this object before the next one is constructed. TALIRON_HOME stays set
        // for that second one, so its folder b shows that the argument beats the variable.
        TPathInit p;
        EXPECT_EQ(p.sPathEXE, QDir(a.path()).absolutePath() + '/');
    }
    {
        TPathInit p(b.path()); // --home wins over the environment
        EXPECT_EQ(p.sPathEXE, QDir(b.path()).absolutePath() + '/');
    }
    qunsetenv("TALIRON_HOME");

    QByteArray dir = b.path().toLocal8Bit();
    // argv needs writable char pointers, which string literals do not give, hence the local arrays
    // and data().
    char prog[] = "taliron", opt[] = "--home";
    char *argv1[] = {prog, opt, dir.data()};
    EXPECT_EQ(TPathInit::homeFromArgs(3, argv1), b.path());
    QByteArray joined = "--home=" + dir;
    char *argv2[] = {prog, joined.data()};
    EXPECT_EQ(TPathInit::homeFromArgs(2, argv2), b.path());
    // With argc 1 only the program's name counts: the --home= entry that follows in argv2 must not
    // be read.
    EXPECT_TRUE(TPathInit::homeFromArgs(1, argv2).isEmpty());
}

#include "common/FolderLayout.h"
#include "store/DbSettings.h"

#include <QSettings>

namespace {
// TFolderLayout works on std::string paths, so the expected values go through the same file name
// encoding as the arguments.
std::string enc(const QString &s) {
    return QFile::encodeName(s).toStdString();
}

// Sets or clears an environment variable for one scope.
struct EnvSet {
    // had_ is recorded before the variable is touched and tells an unset variable from one set to
    // nothing. A null value clears the variable, while an empty but non-null one sets it to empty.
    EnvSet(const char *name, const QByteArray &value) : name_(name), had_(qEnvironmentVariableIsSet(name)) {
        old_ = qgetenv(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // Objects in one scope are destroyed in reverse order, so nested changes of the same variable
    // unwind to the outer value.
    ~EnvSet() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char *name_;
    bool had_;
    QByteArray old_;
};
} // namespace

// Which folders a start gets, by where the executable lies and what names
// the home: a program folder keeps everything together; PREFIX/lib/taliron
// beside PREFIX/share/taliron is a package, whose user's files go to the
// XDG folders (or to --home), never beside the program.
TEST(FolderLayout, ProgramFolderOrPackageByWhereTheExecutableLies) {
    QTemporaryDir tmp;
    const QString t = tmp.path();
    // Only folders are made and no executable: the layout has to follow from the paths and from
    // whether share/taliron exists.
    QDir().mkpath(t + "/root/usr/lib/taliron");
    QDir().mkpath(t + "/root/usr/share/taliron");
    QDir().mkpath(t + "/opt/lib/taliron");
    QDir().mkpath(t + "/opt/share/taliron");
    QDir().mkpath(t + "/lonely/lib/taliron"); // no share/taliron beside it
    // HOME points into the temporary folder and both XDG variables are cleared, so the defaults
    // .config and .local/share can be predicted whatever the machine's own environment.
    const EnvSet home("HOME", QFile::encodeName(t + "/dom"));
    const EnvSet data("XDG_DATA_HOME", QByteArray());
    const EnvSet config("XDG_CONFIG_HOME", QByteArray());

    struct Case {
        const char *what;
        QString exe, home;
        bool installed;
        QString share, config, data, system;
    };
    // The system folder depends on the prefix: for root/usr it is root/etc/taliron, beside usr,
    // but for opt it is opt/etc/taliron, inside the prefix. One executable folder is given with a
    // trailing slash and the others without, which must make no difference.
    const QString usr = t + "/root/usr";
    const Case cases[] = {
        {"program folder", t + "/dist", "", false, t + "/dist/", t + "/dist/ini/", t + "/dist/", ""},
        {"program folder, --home", t + "/dist", t + "/biuro", false, t + "/biuro/", t + "/biuro/ini/",
         t + "/biuro/", ""},
        {"lib/taliron alone is a folder", t + "/lonely/lib/taliron", "", false, t + "/lonely/lib/taliron/",
         t + "/lonely/lib/taliron/ini/", t + "/lonely/lib/taliron/", ""},
        {"package unpacked under a root", usr + "/lib/taliron/", "", true, usr + "/share/taliron/",
         t + "/dom/.config/Taliron/", t + "/dom/.local/share/Taliron/", t + "/root/etc/taliron/"},
        {"package, --home", usr + "/lib/taliron", t + "/biuro", true, usr + "/share/taliron/",
         t + "/biuro/ini/", t + "/biuro/", t + "/root/etc/taliron/"},
        {"package under another prefix", t + "/opt/lib/taliron", "", true, t + "/opt/share/taliron/",
         t + "/dom/.config/Taliron/", t + "/dom/.local/share/Taliron/", t + "/opt/etc/taliron/"},
    };
    for (const Case &c : cases) {
        const TFolderLayout l = TFolderLayout::detect(enc(c.exe), enc(c.home));
        SCOPED_TRACE(c.what);
        EXPECT_EQ(l.installed(), c.installed);
        EXPECT_EQ(TFolderLayout::isInstalled(enc(c.exe)), c.installed);
        EXPECT_EQ(l.shareFolder(), enc(c.share));
        EXPECT_EQ(l.configFolder(), enc(c.config));
        EXPECT_EQ(l.dataFolder(), enc(c.data));
        EXPECT_EQ(l.systemFolder(), enc(c.system));
    }

    // The XDG variables win when they hold absolute paths, and only then.
    {
        const EnvSet d("XDG_DATA_HOME", QFile::encodeName(t + "/dane"));
        // A relative path is ignored, so the configuration falls back to .config under HOME, while
        // the absolute data path gets Taliron/ appended.
        const EnvSet c("XDG_CONFIG_HOME", "wzgledna/sciezka");
        const TFolderLayout l = TFolderLayout::detect(enc(usr + "/lib/taliron"), "");
        EXPECT_EQ(l.dataFolder(), enc(t + "/dane/Taliron/"));
        EXPECT_EQ(l.configFolder(), enc(t + "/dom/.config/Taliron/"));
    }
}

// [Baza] from the user's file first, then from the one for every user; a
// password holding a comma stays whole.
TEST(DbSettings, UserFileOverTheOneForEveryUser) {
    QTemporaryDir tmp;
    const QString user = tmp.path() + "/user/", sys = tmp.path() + "/etc/";
    QDir().mkpath(user);
    QDir().mkpath(sys);
    {
        // The block closes the file, which flushes it to disk, before load() reads it.
        QFile f(sys + "taliron.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // QSettings reads an unquoted comma in an ini value as a list separator, so a plain string
        // read would lose this password.
        f.write("[Baza]\nSerwer=10.0.0.5\nPlik=/srv/fb/TALIRON.GDB\nHaslo=biuro,2027\n");
    }
    TDbSettings s = TDbSettings::load(user, tmp.path() + "/dane/", sys);
    EXPECT_EQ(s.host, "10.0.0.5");
    EXPECT_EQ(s.databaseFile, "/srv/fb/TALIRON.GDB");
    EXPECT_EQ(s.password, "biuro,2027");
    {
        QFile f(user + "taliron.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Baza]\nSerwer=\nHaslo=moje\n");
    }
    s = TDbSettings::load(user, tmp.path() + "/dane/", sys);
    EXPECT_EQ(s.host, "10.0.0.5"); // blank in the user's file: the office's server stays
    EXPECT_EQ(s.password, "moje");
    // Without the folder for every user, only the user's file counts.
    s = TDbSettings::load(user, tmp.path() + "/dane/");
    // Neither file read here names a database, so the path is made from the data folder, the
    // second argument.
    EXPECT_EQ(s.host, "");
    EXPECT_EQ(s.databaseFile, tmp.path() + "/dane/TALIRON.GDB");
}
