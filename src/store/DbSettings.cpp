/*
 * Reads the connection settings from an ini file and fills in defaults. Both folder paths are
 * joined to file names as they are, so they must end with a separator.
 */
#include "store/DbSettings.h"

#include <QSettings>

namespace {
// Default of the setting: the administrator password the original
// installations were made with.
constexpr char kDefaultPassword[] = "plumbfern";
} // namespace

QString TDbSettings::settingsFile(const QString &pathINI) {
    return pathINI + QStringLiteral("taliron.ini");
}

TDbSettings TDbSettings::load(const QString &pathINI, const QString &pathEXE) {
    QSettings ini(settingsFile(pathINI), QSettings::IniFormat);
    TDbSettings s;
    // The default applies only when the key is absent; a key present without a value gives an
    // empty password.
    s.password = ini.value(QStringLiteral("Baza/Haslo"), QString::fromLatin1(kDefaultPassword)).toString();
    s.host = ini.value(QStringLiteral("Baza/Serwer")).toString().trimmed();
    s.databaseFile = ini.value(QStringLiteral("Baza/Plik")).toString().trimmed();
    if (s.databaseFile.isEmpty())
        s.databaseFile = pathEXE + QStringLiteral("TALIRON.GDB");
    return s;
}
