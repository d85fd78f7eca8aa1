/*
 * Measures free space on the file systems behind a list of folders and words the result for the
 * user. shortage() stops at the first folder that falls short; sizeText() formats its figures.
 */
#include "store/DiskSpace.h"

#include <QDir>
#include <QStorageInfo>

QString TDiskSpace::sizeText(qint64 bytes) {
    // 1048575 bytes gives "1023 KB", rounded down; 1572864 gives "1,5 MB".
    if (bytes < 1024 * 1024)
        return QString::number(bytes / 1024) + QStringLiteral(" KB");
    // Shown to the user only; never an amount of money.
    QString text = QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}

QString TDiskSpace::shortage(const QStringList &folders, qint64 minFree) {
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        // The nearest existing folder tells the file system.
        QDir dir(folder);
        while (!dir.exists() && !dir.isRoot() && dir.cdUp()) {
        }
        const QStorageInfo info(dir.absolutePath());
        // A file system that cannot be queried is passed over, not reported as full; so is a
        // negative byte count below.
        if (!info.isValid())
            continue;
        const qint64 available = info.bytesAvailable();
        if (available >= 0 && available < minFree)
            return QStringLiteral("Za mało miejsca na dysku: w folderze \"%1\" zostało %2 wolnego miejsca, a "
                                  "baza danych potrzebuje co najmniej %3.\r\nZwolnij miejsce na dysku i "
                                  "spróbuj ponownie.")
                .arg(QDir::toNativeSeparators(folder), sizeText(available), sizeText(minFree));
    }
    return QString();
}
