/*
 * Reads the database settings from the user's file and, if a folder for every user is given, from
 * the one there, and fills in defaults for an empty password or file name.
 */
#include "store/DbSettings.h"

#include "shell/LayeredSettings.h"

namespace {
// Default of the setting: the administrator password the original
// installations were made with.
constexpr char kDefaultPassword[] = "plumbfern";
} // namespace

QString TDbSettings::settingsFile(const QString &pathINI) {
    // Plain concatenation, so the folder must end with a slash.
    return pathINI + QStringLiteral("taliron.ini");
}

TDbSettings TDbSettings::load(const QString &pathINI, const QString &pathEXE, const QString &pathSYS) {
    const TLayeredSettings ini(
        {settingsFile(pathINI), pathSYS.isEmpty() ? QString() : settingsFile(pathSYS)});
    TDbSettings s;
    s.password = ini.value(QStringLiteral("Baza/Haslo"));
    // Unlike host and file, the password is not trimmed: spaces may belong to it.
    if (s.password.isEmpty())
        s.password = QString::fromLatin1(kDefaultPassword);
    s.host = ini.value(QStringLiteral("Baza/Serwer")).trimmed();
    s.databaseFile = ini.value(QStringLiteral("Baza/Plik")).trimmed();
    if (s.databaseFile.isEmpty())
        s.databaseFile = pathEXE + QStringLiteral("TALIRON.GDB");
    return s;
}
