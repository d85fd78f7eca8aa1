#include "signer/SignerSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <dlfcn.h>

namespace {

QString envText(const char *name) {
    return qEnvironmentVariable(name);
}

QString folderOfThisLibrary() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&folderOfThisLibrary), &info) || !info.dli_fname)
        return QString();
    const QFileInfo file(QFile::decodeName(info.dli_fname));
    const QString dir = file.canonicalPath();
    return dir.isEmpty() ? file.absolutePath() : dir;
}

// QSettings reads an unquoted value with commas as a list; a path may
// hold commas.
QString settingText(const QSettings &ini, const QString &key) {
    const QVariant v = ini.value(key);
    if (v.metaType().id() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString().trimmed();
}

QString withSlash(QString dir) {
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

} // namespace

TSignerSettings TSignerSettings::load() {
    TSignerSettings s;
    const QString home = envText("TALIRON_HOME");
    s.programFolder = withSlash(QDir::cleanPath(home.isEmpty() ? folderOfThisLibrary() : home));

    const QString iniPath = s.programFolder + QStringLiteral("ini/taliron.ini");
    if (QFileInfo::exists(iniPath)) {
        const QSettings ini(iniPath, QSettings::IniFormat);
        s.caBundle = settingText(ini, QStringLiteral("Bramka/CA"));
        s.certStore = settingText(ini, QStringLiteral("Certyfikat/Magazyn"));
        s.certFile = settingText(ini, QStringLiteral("Certyfikat/Plik"));
        s.certPasswordFile = settingText(ini, QStringLiteral("Certyfikat/PlikHasla"));
        s.pkcs11Module = settingText(ini, QStringLiteral("Certyfikat/ModulPKCS11"));
        s.pkcs11Token = settingText(ini, QStringLiteral("Certyfikat/Token"));
        s.pkcs11PinFile = settingText(ini, QStringLiteral("Certyfikat/PlikPIN"));
        s.requestTimeout = settingText(ini, QStringLiteral("Bramka/LimitCzasu")).toInt();
        s.stallTimeout = settingText(ini, QStringLiteral("Bramka/LimitPrzestoju")).toInt();
        s.uploadTimeout = settingText(ini, QStringLiteral("Bramka/LimitCzasuWysylki")).toInt();
    }
    for (const auto &[var, field] : {std::pair{"TALIRON_HTTP_TIMEOUT", &s.requestTimeout},
                                     std::pair{"TALIRON_HTTP_STALL", &s.stallTimeout},
                                     std::pair{"TALIRON_HTTP_UPLOAD_TIMEOUT", &s.uploadTimeout}})
        if (const int n = envText(var).trimmed().toInt(); n > 0)
            *field = n;
    for (const auto &[field, fallback] : {std::pair{&s.requestTimeout, 300}, std::pair{&s.stallTimeout, 60},
                                          std::pair{&s.uploadTimeout, 3600}})
        if (*field <= 0)
            *field = fallback;
    // The environment wins: a token it names comes before a file of the ini.
    s.tokenFirst = !envText("TALIRON_PKCS11_TOKEN").isEmpty() && envText("TALIRON_CERT_FILE").isEmpty();
    for (const auto &[var, field] :
         {std::pair{"TALIRON_GATEWAY_CA", &s.caBundle}, std::pair{"TALIRON_CERT_FILE", &s.certFile},
          std::pair{"TALIRON_CERT_PASSWORD_FILE", &s.certPasswordFile},
          std::pair{"TALIRON_PKCS11_MODULE", &s.pkcs11Module},
          std::pair{"TALIRON_PKCS11_TOKEN", &s.pkcs11Token},
          std::pair{"TALIRON_PKCS11_PIN_FILE", &s.pkcs11PinFile}}) {
        const QString v = envText(var);
        if (!v.isEmpty())
            *field = v;
    }
    if (s.certStore.isEmpty())
        s.certStore = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                      QStringLiteral("/certyfikaty");
    s.caBundle = s.resolve(s.caBundle);
    s.certStore = s.resolve(s.certStore);
    s.certFile = s.resolve(s.certFile);
    s.certPasswordFile = s.resolve(s.certPasswordFile);
    // A bare module name is p11-kit's to find in its module folder.
    if (s.pkcs11Module.contains(QLatin1Char('/')))
        s.pkcs11Module = s.resolve(s.pkcs11Module);
    s.pkcs11PinFile = s.resolve(s.pkcs11PinFile);
    if (s.certFile.isEmpty() && !s.pkcs11Token.isEmpty())
        s.tokenFirst = true;
    return s;
}

QString TSignerSettings::resolve(const QString &path) const {
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    return QDir::cleanPath(programFolder + path);
}
