/*
 * Hashes the executable's path, with the user's id when asked, into a name of fixed length that is
 * the same at every start.
 */
#include "shell/InstanceKey.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <unistd.h>

QString instanceServerName(const QString &executablePath, bool perUser) {
    QString canonical = QFileInfo(executablePath).canonicalFilePath();
    // The canonical path is empty when the file does not exist.
    if (canonical.isEmpty())
        canonical = QFileInfo(executablePath).absoluteFilePath();
    QByteArray key = canonical.toLower().toUtf8();
    if (perUser)
        key += "\nuid " + QByteArray::number(::getuid());
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex();
    return QStringLiteral("Taliron-") + QString::fromLatin1(hash.left(32));
}
