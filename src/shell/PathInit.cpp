/*
 * Works out the program's folders once, in the constructor, and makes the writable ones. The base
 * folder comes from the argument, then the environment, and TFolderLayout decides from it and the
 * executable's folder whether this is an installed package. The other paths are built from that
 * layout. The newest object is the one instance() returns, and its destructor puts the previous
 * one back.
 */
#include "shell/PathInit.h"

#include "common/FolderLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <sys/stat.h>

namespace {
TPathInit *g_pathInit = nullptr;

QString withSlash(QString p) {
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
}

QString executableFolder() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Without an application object Qt cannot name the folder, so the link Linux keeps to the
    // running executable is followed, with the current folder as the last resort.
    QFileInfo self(QStringLiteral("/proc/self/exe"));
    return self.canonicalFilePath().isEmpty() ? QDir::currentPath()
                                              : QFileInfo(self.canonicalFilePath()).absolutePath();
}

std::string encoded(const QString &path) {
    return QFile::encodeName(path).toStdString();
}

QString decoded(const std::string &path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// The user's folders hold every taxpayer's data: a folder made here is the
// owner's alone. One that exists keeps the mode it has.
void makeOwnerOnly(const QString &dir) {
    // Drops the final slash: for "a/b/" absolutePath() would give "a/b" itself, and mkpath() would
    // then make it with the default mode instead of 0700.
    const QString clean = QDir::cleanPath(dir);
    if (QFileInfo::exists(clean))
        return;
    // Only the last folder gets the owner-only mode; missing parents are made with the default
    // one.
    QDir().mkpath(QFileInfo(clean).absolutePath());
    ::mkdir(QFile::encodeName(clean).constData(), 0700);
}
} // namespace

TPathInit::TPathInit(const QString &home) {
    QString base = home;
    if (base.isEmpty())
        base = qEnvironmentVariable("TALIRON_HOME");
    // Made absolute so that a later change of the current folder does not move it.
    if (!base.isEmpty())
        home_ = withSlash(QDir(base).absolutePath());
    const TFolderLayout layout = TFolderLayout::detect(encoded(executableFolder()), encoded(home_));
    installed_ = layout.installed();
    dataFolder_ = decoded(layout.dataFolder());
    shareFolder_ = decoded(layout.shareFolder());
    systemFolder_ = decoded(layout.systemFolder());

    // In a program folder this is the data folder, which may be the one named by home.
    sPathEXE = installed_ ? decoded(layout.exeFolder()) : dataFolder_;
    sPathSQL = shareFolder_ + QStringLiteral("sql/");
    sPathINI = decoded(layout.configFolder());
    sPathFB = dataFolder_ + QStringLiteral("fb/");
    sPathXSD = shareFolder_ + QStringLiteral("xsd/");
    sPathXSL = sPathXSD;
    sPathTMP = withSlash(QDir::tempPath()).left(260);
    sPathJPK = sPathTMP;

    if (installed_) {
        // Nothing is ever written beside the installed program.
        for (const QString &dir : {sPathINI, dataFolder_, sPathFB})
            makeOwnerOnly(dir);
    } else {
        // Created in this order; a folder that cannot be made is not reported.
        for (const QString &dir : {sPathSQL, sPathINI, sPathFB})
            QDir().mkpath(dir);
    }

    previous_ = g_pathInit;
    g_pathInit = this;
}

TPathInit::~TPathInit() {
    // Only the current instance steps back, so instances must be destroyed in the reverse order of
    // their creation.
    if (g_pathInit == this)
        g_pathInit = previous_;
}

TPathInit *TPathInit::instance() {
    return g_pathInit;
}

QString TPathInit::homeFromArgs(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        // The first match wins. A "--home" at the very end has no folder after it and is passed
        // over.
        if (std::strcmp(argv[i], "--home") == 0 && i + 1 < argc)
            return QString::fromLocal8Bit(argv[i + 1]);
        // 7 is the length of "--home=". With nothing after it the result is empty, which the
        // constructor takes as not given.
        if (std::strncmp(argv[i], "--home=", 7) == 0)
            return QString::fromLocal8Bit(argv[i] + 7);
    }
    return QString();
}
