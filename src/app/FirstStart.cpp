/*
 * Gives an installed program without a database its first one and keeps the outcome as texts for
 * the user. The constructor does all the work: it reads the settings, leaves when there is nothing
 * to make, else runs the creator once. Its result is then only read.
 */
#include "app/FirstStart.h"

#include "store/DatabaseCreator.h"
#include "store/DbSettings.h"

#include <QDir>
#include <QFileInfo>

namespace {
// ~/ for the home folder: the path the user knows.
QString shown(const QString &path) {
    // The slash belongs to the match: with home /home/a, /home/a/x becomes ~/x, while /home/ab/x
    // stays whole.
    const QString home = QDir::homePath() + QLatin1Char('/');
    return path.startsWith(home) ? QStringLiteral("~/") + path.mid(home.size()) : path;
}
} // namespace

TFirstStart::TFirstStart(const TPathInit &paths) {
    if (!paths.installed())
        return;
    const TDbSettings settings = TDbSettings::load(paths.sPathINI, paths.dataFolder(), paths.systemFolder());
    if (!settings.host.isEmpty() || QFileInfo::exists(settings.databaseFile))
        return;
    TDatabaseCreator creator(paths.sPathSQL, paths.sPathFB, paths.sPathINI, paths.dataFolder(),
                             paths.systemFolder());
    switch (creator.create()) {
    case TDatabaseCreator::Result::Created:
        created_ = true;
        message_ = QStringLiteral("Witamy w programie Taliron.\r\nUtworzono nową bazę danych:\r\n%1\r\n"
                                  "Ustawienia programu: %2")
                       .arg(shown(creator.databaseFile()), shown(paths.sPathINI));
        break;
    // No flag and no text: the start goes on as if nothing had been tried.
    case TDatabaseCreator::Result::AlreadyExists:
        break;
    case TDatabaseCreator::Result::Failed:
        error_ = QStringLiteral("Nie można utworzyć bazy danych %1:\r\n%2")
                     .arg(shown(creator.databaseFile()), creator.error());
        break;
    }
}
