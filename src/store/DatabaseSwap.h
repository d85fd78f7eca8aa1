#pragma once

#include <QString>

#include <functional>

// Puts a new copy of the database in place of the original so that a valid
// database answers to the database's name at every moment, and mends a swap
// cut short at any point:
//   FILE.new      the compacted copy, synced to disk before the swap;
//   FILE.upgrade  a copy being upgraded (the schema changes of a start run
//                 on a copy, so a start killed half-way leaves the original);
//   FILE.old      the original, a second name of it made before the swap and
//                 kept until a process has started on the new file.
// Everything here runs under the database lock (TDbLock) held exclusively
// or with its guard, so no two swaps or recoveries meet.
class TDatabaseSwap {
public:
    // The steps of swapIn, in order.
    enum class Step { Sync, DropStaleOld, Link, Rename };
    // Asked before each step; false stops there as a crash would (tests).
    using Proceed = std::function<bool(Step next)>;

    static QString newName(const QString &file) { return file + QStringLiteral(".new"); }
    static QString oldName(const QString &file) { return file + QStringLiteral(".old"); }
    static QString upgradeName(const QString &file) { return file + QStringLiteral(".upgrade"); }

    // Swaps the copy (FILE.new or FILE.upgrade) in; the original stays as
    // FILE.old. False with a Polish error when a step fails (the original is
    // then still FILE) or when proceed stopped it.
    static bool swapIn(const QString &file, const QString &copy, QString *error, const Proceed &proceed = {});

    // Mends what a swap cut short left behind. Returns a message for the
    // user when it changed something, otherwise an empty text. Never
    // touches a database that answers to FILE, and never gives up the last
    // copy of one.
    static QString recover(const QString &file);
    // Why FILE is missing although files of a compaction are present (empty
    // when there are none): nothing may be created in its place.
    static QString leftovers(const QString &file);
    // A process has started on FILE: the original of the last compaction is
    // no longer needed.
    static void finish(const QString &file);

    static bool syncFile(const QString &path);
    static bool syncFolderOf(const QString &path);
};
