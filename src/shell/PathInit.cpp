/*
 * Works out the program's folders from one base folder and publishes the result through a global
 * pointer. The base is the constructor's argument, then TALIRON_HOME, then the executable's
 * folder, whichever is first non-empty. The path fields are plain texts built on sPathEXE, apart
 * from the temporary ones.
 */
#include "shell/PathInit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstring>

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
    // Qt needs an application object to tell its folder; before there is one, the /proc link is
    // resolved instead, and the current folder serves if that fails.
    QFileInfo self(QStringLiteral("/proc/self/exe"));
    return self.canonicalFilePath().isEmpty() ? QDir::currentPath()
                                              : QFileInfo(self.canonicalFilePath()).absolutePath();
}
} // namespace

TPathInit::TPathInit(const QString &home) {
    QString base = home;
    if (base.isEmpty())
        base = qEnvironmentVariable("TALIRON_HOME");
    if (base.isEmpty())
        base = executableFolder();
    sPathEXE = withSlash(QDir(base).absolutePath());
    sPathSQL = sPathEXE + QStringLiteral("sql/");
    sPathINI = sPathEXE + QStringLiteral("ini/");
    sPathFB = sPathEXE + QStringLiteral("fb/");
    sPathXSD = sPathEXE + QStringLiteral("xsd/");
    sPathXSL = sPathXSD;
    sPathTMP = withSlash(QDir::tempPath()).left(260);
    sPathJPK = sPathTMP;

    // Created in this order; a folder that cannot be made is not reported.
    for (const QString &dir : {sPathSQL, sPathINI, sPathFB})
        QDir().mkpath(dir);

    // Remembering the earlier instance lets the destructor put it back when a newer one ends.
    previous_ = g_pathInit;
    g_pathInit = this;
}

TPathInit::~TPathInit() {
    if (g_pathInit == this)
        g_pathInit = previous_;
}

TPathInit *TPathInit::instance() {
    return g_pathInit;
}

QString TPathInit::homeFromArgs(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        // A "--home" that is the last argument has no value and is passed over.
        if (std::strcmp(argv[i], "--home") == 0 && i + 1 < argc)
            return QString::fromLocal8Bit(argv[i + 1]);
        if (std::strncmp(argv[i], "--home=", 7) == 0)
            return QString::fromLocal8Bit(argv[i] + 7);
    }
    return QString();
}
