/*
 * Gathers the gateway addresses, key files, CA file and time limits into one value. Three load()
 * overloads lead to the last, which takes the folders one by one. For addresses, CA and limits an
 * environment variable comes before the ini files, and the ini files before the built-in default;
 * the key files have no variable. Blank values count as not set throughout, and relative paths are
 * resolved last, whatever source they came from.
 */
#include "submission/GatewaySettings.h"

#include "shell/LayeredSettings.h"
#include "shell/PathInit.h"
#include "submission/MinistryCerts.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString resolve(const QString &folder, const QString &path) {
    // An empty path has to stay empty, as it means "none"; resolved, it would turn into the folder
    // itself.
    if (path.isEmpty())
        return QString();
    return QFileInfo(path).isAbsolute() ? path : QDir(folder).absoluteFilePath(path);
}

QString withoutTrailingSlash(QString url) {
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

QString fromEnv(const char *name, const QString &fallback) {
    // A variable that is set but blank gives the fallback, so it cannot be used to clear a value
    // from the ini file.
    const QString value = qEnvironmentVariable(name).trimmed();
    return value.isEmpty() ? fallback : value;
}

} // namespace

QString TGatewaySettings::DefaultProductionUrl() {
    return QStringLiteral("https://e-dokumenty.mf.gov.pl");
}

QString TGatewaySettings::DefaultTestUrl() {
    return QStringLiteral("https://test-e-dokumenty.mf.gov.pl");
}

QString TGatewaySettings::SettingsFileName() {
    return QStringLiteral("taliron.ini");
}

TGatewaySettings TGatewaySettings::load(const QString &programFolder) {
    // The program folder serves as data and shared folder at once, and there is no system folder.
    return load(programFolder + QStringLiteral("ini/"), QString(), programFolder, programFolder);
}

TGatewaySettings TGatewaySettings::load(const TPathInit &paths) {
    return load(paths.sPathINI, paths.systemFolder(), paths.dataFolder(), paths.shareFolder());
}

TGatewaySettings TGatewaySettings::load(const QString &iniFolder, const QString &systemFolder,
                                        const QString &dataFolder, const QString &shareFolder) {
    // File names are appended without a separator, so iniFolder and a non-empty systemFolder must
    // end with "/".
    const TLayeredSettings ini({iniFolder + SettingsFileName(),
                                systemFolder.isEmpty() ? QString() : systemFolder + SettingsFileName()});
    const auto value = [&](const char *key, const QString &fallback) {
        const QString v = ini.value(QStringLiteral("Bramka/") + QLatin1String(key)).trimmed();
        return v.isEmpty() ? fallback : v;
    };
    const TMinistryCerts certs(dataFolder, systemFolder, shareFolder);
    TGatewaySettings s;
    s.productionUrl =
        withoutTrailingSlash(fromEnv("TALIRON_GATEWAY_URL", value("Produkcja", DefaultProductionUrl())));
    s.testUrl = withoutTrailingSlash(fromEnv("TALIRON_GATEWAY_TEST_URL", value("Test", DefaultTestUrl())));
    s.caFile = resolve(dataFolder, fromEnv("TALIRON_GATEWAY_CA", value("CA", QString())));
    // A key file the settings name is taken as named; else the lookup.
    s.productionKey = resolve(dataFolder, value("KluczProdukcja", certs.find(false).path));
    s.testKey = resolve(dataFolder, value("KluczTest", certs.find(true).path));
    const auto seconds = [&](const char *env, const char *key, int fallback) {
        bool ok = false;
        // The source is chosen before the number is checked. With "abc" in the variable and 120 in
        // the ini file the result is the built-in default, not 120; zero and negative numbers end
        // there too.
        const int n = fromEnv(env, value(key, QString())).toInt(&ok);
        return ok && n > 0 ? n : fallback;
    };
    s.requestTimeout = seconds("TALIRON_HTTP_TIMEOUT", "LimitCzasu", DefaultRequestTimeout);
    s.stallTimeout = seconds("TALIRON_HTTP_STALL", "LimitPrzestoju", DefaultStallTimeout);
    s.uploadTimeout = seconds("TALIRON_HTTP_UPLOAD_TIMEOUT", "LimitCzasuWysylki", DefaultUploadTimeout);
    return s;
}
