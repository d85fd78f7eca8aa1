#pragma once

#include <QString>

// Makes a new, empty TALIRON.GDB (character set UTF8) through the Firebird
// client library and runs the base creation script on it. Never touches an
// existing file.
class TDatabaseCreator {
public:
    enum class Result { Created, AlreadyExists, Failed };

    // paths: the program folder's sql/ (base script), fb/ (engine files) and
    // ini/ (settings: password); file: the database to create.
    TDatabaseCreator(QString pathSQL, QString pathFB, QString pathINI, QString pathEXE);

    Result create();
    QString databaseFile() const { return file_; }
    // Why create() failed, in words for the user.
    QString error() const { return error_; }

    static QString baseScriptName() { return QStringLiteral("baza.sql"); }

private:
    bool createEmpty(const QString &password);

    QString pathSQL_, pathFB_, pathINI_, pathEXE_, file_, error_;
};
