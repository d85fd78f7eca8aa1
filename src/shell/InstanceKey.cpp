/*
 * Hashes the resolved, lower-cased path, so the name has a fixed length and holds no path
 * characters.
 */
#include "shell/InstanceKey.h"

#include <QCryptographicHash>
#include <QFileInfo>

QString instanceServerName(const QString &executablePath) {
    QString canonical = QFileInfo(executablePath).canonicalFilePath();
    // canonicalFilePath() is empty for a file that does not exist.
    if (canonical.isEmpty())
        canonical = QFileInfo(executablePath).absoluteFilePath();
    const QByteArray hash =
        QCryptographicHash::hash(canonical.toLower().toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("Taliron-") + QString::fromLatin1(hash.left(32));
}
