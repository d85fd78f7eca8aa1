/*
 * Builds the library's settings from three sources. load() finds the program folder, reads the
 * user's ini file and then the system one, lets environment variables override both, and fills in
 * what is still unset. Paths are resolved last, so relative ones from each source end up against
 * the same program folder. An empty text or a limit of zero or less means "not set yet"
 * throughout, and the order of the steps rests on that.
 */
#include "signer/SignerSettings.h"

#include "common/FolderLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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
    // The address of this very function makes dladdr name the library file it was loaded from, not
    // the running program.
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&folderOfThisLibrary), &info) || !info.dli_fname)
        return QString();
    const QFileInfo file(QFile::decodeName(info.dli_fname));
    // Symbolic links are followed, so a linked library finds the folder of the real file;
    // canonicalPath() is empty when the file cannot be found.
    const QString dir = file.canonicalPath();
    return dir.isEmpty() ? file.absolutePath() : dir;
}

// QSettings reads an unquoted value with commas as a list; a path may
// hold commas.
QString settingText(const QSettings &ini, const QString &key) {
    // A missing key gives an invalid QVariant, whose text is empty, so callers treat absent and
    // blank alike.
    const QVariant v = ini.value(key);
    // An unquoted /srv/a,b.p12 arrives as the list "/srv/a", "b.p12" and is joined back into one
    // path.
    if (v.metaType().id() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString().trimmed();
}

QString withSlash(QString dir) {
    // Empty stays empty; a slash added to it would name the root folder.
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

} // namespace

TSignerSettings TSignerSettings::load() {
    TSignerSettings s;
    const QString home = envText("TALIRON_HOME");
    // The program's own rule (common/FolderLayout.h): an installed library
    // reads its user's settings and resolves against the user's data folder.
    const TFolderLayout layout = TFolderLayout::detect(
        QFile::encodeName(QDir::cleanPath(folderOfThisLibrary())).toStdString(),
        home.isEmpty() ? std::string() : QFile::encodeName(QDir::cleanPath(home)).toStdString());
    const auto decoded = [](const std::string &path) {
        return QFile::decodeName(QByteArray::fromStdString(path));
    };
    s.programFolder = withSlash(QDir::cleanPath(decoded(layout.dataFolder())));

    // The user's file wins over the one for every user, key by key.
    QStringList files{decoded(layout.configFolder()) + QStringLiteral("taliron.ini")};
    if (!layout.systemFolder().empty())
        files << decoded(layout.systemFolder()) + QStringLiteral("taliron.ini");
    // Fields are filled only while empty, so the file listed first wins, and a blank value in it
    // lets the next file speak.
    for (const QString &iniPath : files) {
        if (!QFileInfo::exists(iniPath))
            continue;
        const QSettings ini(iniPath, QSettings::IniFormat);
        for (const auto &[key, field] :
             {std::pair{"Bramka/CA", &s.caBundle}, std::pair{"Certyfikat/Magazyn", &s.certStore},
              std::pair{"Certyfikat/Plik", &s.certFile},
              std::pair{"Certyfikat/PlikHasla", &s.certPasswordFile},
              std::pair{"Certyfikat/ModulPKCS11", &s.pkcs11Module},
              std::pair{"Certyfikat/Token", &s.pkcs11Token},
              std::pair{"Certyfikat/PlikPIN", &s.pkcs11PinFile}})
            if (field->isEmpty())
                *field = settingText(ini, QLatin1String(key));
        // Whole seconds; the first file that names one wins.
        for (const auto &[key, field] : {std::pair{"Bramka/LimitCzasu", &s.requestTimeout},
                                         std::pair{"Bramka/LimitPrzestoju", &s.stallTimeout},
                                         std::pair{"Bramka/LimitCzasuWysylki", &s.uploadTimeout}})
            if (*field <= 0)
                *field = settingText(ini, QLatin1String(key)).toInt();
    }
    // Only a positive whole number overrides: " 90 " gives 90, while "90s" or "0" leaves the ini
    // value.
    for (const auto &[var, field] : {std::pair{"TALIRON_HTTP_TIMEOUT", &s.requestTimeout},
                                     std::pair{"TALIRON_HTTP_STALL", &s.stallTimeout},
                                     std::pair{"TALIRON_HTTP_UPLOAD_TIMEOUT", &s.uploadTimeout}})
        if (const int n = envText(var).trimmed().toInt(); n > 0)
            *field = n;
    // Defaults come after both sources, since a value set earlier would look like a configured
    // one.
    for (const auto &[field, fallback] : {std::pair{&s.requestTimeout, 300}, std::pair{&s.stallTimeout, 60},
                                          std::pair{&s.uploadTimeout, 3600}})
        if (*field <= 0)
            *field = fallback;
    // The environment wins: a token it names comes before a file of the ini.
    s.tokenFirst = !envText("TALIRON_PKCS11_TOKEN").isEmpty() && envText("TALIRON_CERT_FILE").isEmpty();
    // An empty variable counts as unset, so it cannot clear a value of the ini file.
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
        s.certStore = layout.installed() && home.isEmpty()
                          ? s.programFolder + QStringLiteral("certyfikaty")
                          : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                                QStringLiteral("/certyfikaty");
    s.caBundle = s.resolve(s.caBundle);
    s.certStore = s.resolve(s.certStore);
    s.certFile = s.resolve(s.certFile);
    s.certPasswordFile = s.resolve(s.certPasswordFile);
    // A bare module name is p11-kit's to find in its module folder.
    if (s.pkcs11Module.contains(QLatin1Char('/')))
        s.pkcs11Module = s.resolve(s.pkcs11Module);
    s.pkcs11PinFile = s.resolve(s.pkcs11PinFile);
    // With no file named, a token is the only choice, even one from the ini; with both in the ini,
    // the flag stays false.
    if (s.certFile.isEmpty() && !s.pkcs11Token.isEmpty())
        s.tokenFirst = true;
    return s;
}

QString TSignerSettings::resolve(const QString &path) const {
    // Empty must not become the program folder, as it means "none". With the folder /opt/t/,
    // "../ca.pem" becomes /opt/ca.pem.
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    return QDir::cleanPath(programFolder + path);
}
