/*
 * Opens a shared library by path, looks up its entry function by name and calls it. The caller
 * owns the object that comes back.
 */
#include "app/LoadViewModule.h"

#include "common/Error.h"

#include <QFile>

#include <dlfcn.h>

std::unique_ptr<TViewModule> LoadViewModule(const QString &file) {
    // Never closed: the views' code and the data module's plugins live in it.
    void *handle = ::dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    // The reason is copied into the error at once, as the next dl call may overwrite dlerror's
    // text; null becomes empty.
    const auto failed = [&file](const char *why) {
        return TError(QStringLiteral("Nie można wczytać modułu programu \"%1\": %2")
                          .arg(file, QString::fromLocal8Bit(why ? why : "")),
                      TError::Kind::Failure);
    };
    if (!handle)
        throw failed(::dlerror());
    auto entry = reinterpret_cast<TViewModuleEntry>(::dlsym(handle, ViewModuleEntry));
    if (!entry)
        throw failed(::dlerror());
    return std::unique_ptr<TViewModule>(entry());
}
