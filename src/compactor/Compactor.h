#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Compacts the program folder's database while the program is closed:
// backs it up with gbak, restores the backup into a new file, checks that
// the new file opens and holds the same row counts, then swaps it in. The
// original stays untouched until the new file is verified; on any failure it
// is left as it was.
//
// The compaction holds the database lock exclusively (TDbLock) from the
// first look at the file to the swap, so no process of the program works
// on it meanwhile, and it refuses while the engine reports other
// attachments. The swap keeps the original as FILE.old until the program
// has started on the new file (TDatabaseSwap).
class TCompactor {
public:
    enum class Result { Ok, Refused, Failed };

    // programPath: the program's executable; its folder is the program
    // folder unless TALIRON_HOME names another, or it is installed
    // (common/FolderLayout.h).
    explicit TCompactor(QString programPath);

    // Waits up to waitSeconds for the program to exit, then compacts.
    Result run(int waitSeconds = 60);

    // What happened, in words for the user.
    QString message() const { return message_; }
    // Progress lines (for a log or a console).
    void setProgress(std::function<void(const QString &)> progress) { progress_ = std::move(progress); }

    // gbak to use: TALIRON_GBAK or "gbak" on the path.
    static QString gbakProgram();

    // The row counts are taken by a child process (the compaction program
    // run with --count FILE), so that no engine of this process still holds
    // a file when it is renamed.
    void setCounterProgram(const QString &program) { counter_ = program; }
    // What --count prints: the number of other attachments the engine
    // reports ("MON$ATTACHMENTS<TAB>N"), then "TABLE<TAB>ROWS" per user
    // table; false on error.
    static bool printRowCounts(const QString &file, QString *out, QString *error);

private:
    bool waitForProgramExit(int waitSeconds);
    bool gbak(const QStringList &args, QString *error);
    bool rowCounts(const QString &file, QMap<QString, qint64> *counts, qint64 *others, QString *error);
    void say(const QString &line);
    Result fail(const QString &why);

    QString programPath_;
    QString counter_;
    QString home_;   // the folder of the database (and of fb/)
    QString config_; // the user's settings
    QString system_; // settings for every user; empty: none
    bool installed_ = false;
    QString dbFile_;
    QString message_;
    std::function<void(const QString &)> progress_;
};
