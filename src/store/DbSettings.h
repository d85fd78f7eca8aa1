#pragma once

#include <QString>

// Database settings from ini/taliron.ini, group [Baza]:
//   Haslo  = password of SYSDBA (default: the original installation's one)
//   Serwer = Firebird server host, for an office that shares one database;
//            empty opens the local file in-process.
//   Plik   = database file; default TALIRON.GDB in the program folder.
// An installed program also reads taliron.ini of the folder for every user
// (/etc/taliron/), where the user's own file gives no value: an office names
// its server there once.
// The password is never printed or logged.
struct TDbSettings {
    QString password;
    QString host;
    QString databaseFile;

    // pathEXE: the folder of the default database file; pathSYS: the folder
    // of the settings for every user, empty for none.
    static TDbSettings load(const QString &pathINI, const QString &pathEXE,
                            const QString &pathSYS = QString());
    static QString settingsFile(const QString &pathINI);
};
