#pragma once

#include <QString>

// Database settings from ini/taliron.ini, group [Baza]:
//   Haslo  = password of SYSDBA (default: the original installation's one)
//   Serwer = Firebird server host, for an office that shares one database;
//            empty opens the local file in-process.
//   Plik   = database file; default TALIRON.GDB in the program folder.
// The password is never printed or logged.
struct TDbSettings {
    QString password;
    QString host;
    QString databaseFile;

    static TDbSettings load(const QString &pathINI, const QString &pathEXE);
    static QString settingsFile(const QString &pathINI);
};
