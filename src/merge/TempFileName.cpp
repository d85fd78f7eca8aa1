/*
 * Lets QTemporaryFile pick and create a uniquely named file in the folder.
 */
#include "merge/TempFileName.h"

#include <QDir>
#include <QTemporaryFile>

QString TTempFileName::Create(const QString &folder, const QString &prefix, const QString &suffix) {
    const QString dir = folder.isEmpty() ? QDir::tempPath() : folder;
    QTemporaryFile file(QDir(dir).filePath(prefix + QStringLiteral("XXXXXX") + suffix));
    // Otherwise the file would be deleted together with this local object.
    file.setAutoRemove(false);
    if (!file.open())
        return QString();
    const QString name = file.fileName();
    file.close();
    return name;
}
