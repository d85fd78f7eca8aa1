/*
 * Prepares the environment variables and folders that the embedded Firebird engine starts with.
 * useFolder() points lock and temporary files at a given folder, then has makeEngineRoot() build a
 * private root there, with links into the installation that systemRoot() finds and a configuration
 * file of its own. It has to run before the engine is loaded, since Firebird reads these variables
 * at startup.
 */
#include "store/FbEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
bool makeEngineRoot(const QString &root, const QString &system) {
    QDir().mkpath(root);
    for (const char *entry : {"plugins", "intl", "UDF", "lib", "firebird.msg", "plugins.conf"}) {
        const QString target = system + QLatin1String(entry);
        const QString link = root + QLatin1String(entry);
        // Parts the installation lacks are skipped, and an existing link is kept wherever it
        // points.
        if (!QFileInfo::exists(target) || QFileInfo(link).isSymLink())
            continue;
        QFile::remove(link);
        if (!QFile::link(target, link))
            return false;
    }
    // 2048 pages of 16 KB come to 32 MB for each attachment.
    QFile conf(root + QStringLiteral("firebird.conf"));
    // Several processes share the database file; each attachment keeps its
    // own page cache, so give it room for a large store (2048 x 16 KB).
    const QByteArray text = "# Written by Taliron.\n"
                            "ServerMode = SuperClassic\n"
                            "DefaultDbCachePages = 2048\n";
    if (conf.exists() && conf.size() == text.size())
        return true;
    if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return conf.write(text) == text.size();
}
} // namespace

QString FbEnvironment::systemRoot() {
    QStringList candidates;
    // Covers architecture folders, such as /usr/lib/x86_64-linux-gnu/firebird/3.0/.
    for (const QFileInfo &dir :
         QDir(QStringLiteral("/usr/lib")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        candidates << dir.absoluteFilePath() + QStringLiteral("/firebird/3.0/");
    candidates << QStringLiteral("/usr/lib/firebird/3.0/") << QStringLiteral("/opt/firebird/");
    // The engine plugin itself must be present, so a folder without it does not count; the first
    // match wins.
    for (const QString &c : candidates)
        if (QFileInfo::exists(c + QStringLiteral("plugins/libEngine12.so")))
            return c;
    return QString();
}

QString FbEnvironment::lockFolder() {
    const QString lock = qEnvironmentVariable("FIREBIRD_LOCK");
    // The engine's own default on this platform.
    return lock.isEmpty() ? QStringLiteral("/tmp/firebird/") : lock;
}

void FbEnvironment::useFolder(const QString &folder) {
    if (folder.isEmpty())
        return;
    QString dir = folder;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    QDir().mkpath(dir);
    const QByteArray path = QDir::toNativeSeparators(dir).toLocal8Bit();
    // A variable already set outside the program is left as it is, here and in the two tests
    // below.
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        qputenv("FIREBIRD_LOCK", path);
    if (qEnvironmentVariableIsEmpty("FIREBIRD_TMP"))
        qputenv("FIREBIRD_TMP", path);
    if (qEnvironmentVariableIsEmpty("FIREBIRD")) {
        const QString system = systemRoot();
        const QString root = dir + QStringLiteral("engine/");
        // Without the system engine the defaults stay (one process at a time).
        if (!system.isEmpty() && makeEngineRoot(root, system))
            qputenv("FIREBIRD", QDir::toNativeSeparators(root).toLocal8Bit());
    }
}
