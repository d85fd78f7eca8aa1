#include "submission/GatewaySettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

QString resolve(const QString &programFolder, const QString &path) {
    if (path.isEmpty())
        return QString();
    return QFileInfo(path).isAbsolute() ? path : QDir(programFolder).absoluteFilePath(path);
}

QString withoutTrailingSlash(QString url) {
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

QString fromEnv(const char *name, const QString &fallback) {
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
    QSettings ini(programFolder + QStringLiteral("ini/") + SettingsFileName(), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Bramka"));
    const auto value = [&](const char *key, const QString &fallback) {
        const QString v = ini.value(QLatin1String(key)).toString().trimmed();
        return v.isEmpty() ? fallback : v;
    };
    TGatewaySettings s;
    s.productionUrl =
        withoutTrailingSlash(fromEnv("TALIRON_GATEWAY_URL", value("Produkcja", DefaultProductionUrl())));
    s.testUrl = withoutTrailingSlash(fromEnv("TALIRON_GATEWAY_TEST_URL", value("Test", DefaultTestUrl())));
    s.caFile = resolve(programFolder, fromEnv("TALIRON_GATEWAY_CA", value("CA", QString())));
    s.productionKey = resolve(programFolder, value("KluczProdukcja", QStringLiteral("rsa.pem")));
    s.testKey = resolve(programFolder, value("KluczTest", QStringLiteral("rsa_test.pem")));
    const auto seconds = [&](const char *env, const char *key, int fallback) {
        bool ok = false;
        const int n = fromEnv(env, value(key, QString())).toInt(&ok);
        return ok && n > 0 ? n : fallback;
    };
    s.requestTimeout = seconds("TALIRON_HTTP_TIMEOUT", "LimitCzasu", DefaultRequestTimeout);
    s.stallTimeout = seconds("TALIRON_HTTP_STALL", "LimitPrzestoju", DefaultStallTimeout);
    s.uploadTimeout = seconds("TALIRON_HTTP_UPLOAD_TIMEOUT", "LimitCzasuWysylki", DefaultUploadTimeout);
    return s;
}
