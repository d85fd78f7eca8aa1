#include "store/FbEnvironment.h"

#include <QDir>

void FbEnvironment::useFolder(const QString &folder) {
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    const QByteArray path = QDir::toNativeSeparators(folder).toLocal8Bit();
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        qputenv("FIREBIRD_LOCK", path);
    if (qEnvironmentVariableIsEmpty("FIREBIRD_TMP"))
        qputenv("FIREBIRD_TMP", path);
}
