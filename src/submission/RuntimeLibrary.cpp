/*
 * Opens a shared library with dlopen, hands out addresses of its exports and closes it in the
 * destructor. The copy in the program folder is tried first; the bare name follows when that copy
 * is absent or does not load. Addresses from symbol() must not be used after the object is gone.
 */
#include "submission/RuntimeLibrary.h"

#include "shell/PathInit.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

TRuntimeLibrary::TRuntimeLibrary(const QString &fileName) {
    const QString local = programFolder() + fileName;
    // RTLD_NOW resolves all undefined symbols at load, so a copy that lacks one fails here and the
    // bare name gets its turn.
    if (QFileInfo::exists(local))
        handle_ = dlopen(QFile::encodeName(local).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        handle_ = dlopen(QFile::encodeName(fileName).constData(), RTLD_NOW | RTLD_LOCAL);
}

TRuntimeLibrary::~TRuntimeLibrary() {
    if (handle_)
        dlclose(handle_);
}

void *TRuntimeLibrary::symbol(const QString &name) const {
    if (!handle_ || name.isEmpty())
        return nullptr;
    return dlsym(handle_, name.toUtf8().constData());
}

QString TRuntimeLibrary::programFolder() {
    if (const TPathInit *paths = TPathInit::instance())
        return paths->sPathEXE;
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath() + QLatin1Char('/');
    // applicationDirPath needs an application object; without one the kernel's link to the running
    // executable gives the folder.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return self.isEmpty() ? QString() : QFileInfo(self).absolutePath() + QLatin1Char('/');
}
