#pragma once

#include <QString>

// Makes a new, empty TALIRON.GDB (character set UTF8) through the Firebird
// client library and runs the base creation script on it. Never touches an
// existing file: the database is made under a work name and appears under
// its own only when complete, one creator at a time (the guard of
// TDbLock), so a second creator started at once finds it and stops. Beside
// the files of a compaction cut short nothing is created. On a server
// ([Baza] Serwer) the database is created there when it cannot be opened.
class TDatabaseCreator {
public:
    enum class Result { Created, AlreadyExists, Failed };

    // paths: the program folder's sql/ (base script), fb/ (engine files) and
    // ini/ (settings: password); file: the database to create; pathSYS: the
    // settings for every user (TDbSettings), empty for none.
    TDatabaseCreator(QString pathSQL, QString pathFB, QString pathINI, QString pathEXE,
                     QString pathSYS = QString());

    Result create();
    QString databaseFile() const { return file_; }
    // Why create() failed, in words for the user.
    QString error() const { return error_; }
    // What creation mended on the way (a compaction cut short), or empty.
    QString notice() const { return notice_; }

    static QString baseScriptName() { return QStringLiteral("baza.sql"); }

private:
    bool createEmpty(const QString &target, const QString &password);
    bool runBaseScript(const QString &target, const QString &host, const QString &password);
    Result createOnServer(const QString &host, const QString &password);

    QString pathSQL_, pathFB_, pathINI_, pathEXE_, pathSYS_, file_, error_, notice_;
};
