/*
 * Makes short texts and numbers about the platform and the running program's version.
 */
#include "app/Misscellaneus.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <QSysInfo>

QString TMisscellaneus::GetPlatform() {
    const QString kernel = QSysInfo::kernelType();
    if (kernel.isEmpty())
        return QStringLiteral("Linux");
    return kernel.left(1).toUpper() + kernel.mid(1);
}

int TMisscellaneus::PlatformFromPointer() {
    return int(sizeof(void *) * 8);
}

QString BuildVersionText(const QString &fileName, const QString &format) {
    const QString self = QCoreApplication::applicationFilePath();
    const QString file = fileName.isEmpty() ? self : fileName;
    // Canonical paths make a symbolic link to the program count as the program itself.
    if (self.isEmpty() || QFileInfo(file).canonicalFilePath() != QFileInfo(self).canonicalFilePath())
        return QString();
    const QStringList parts = QStringLiteral(TALIRON_VERSION).split(QLatin1Char('.'));
    // Parts that are missing or not numbers count as 0, and those after the fourth are dropped:
    // "1.2" gives 1, 2, 0, 0.
    int v[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        v[i] = parts[i].toInt();
    return QString::asprintf(format.toUtf8().constData(), v[0], v[1], v[2], v[3]);
}
