/*
 * Loads and initialises p11-kit's registered modules plus an optional extra one, and lists those
 * that may hold keys. The constructor fills the list once; an extra module that fails leaves only
 * a message, and the registered ones stay usable. The destructor undoes both loads, so function
 * lists handed out must not be used after it.
 */
#include "signer/Pkcs11Modules.h"

#include <p11-kit/p11-kit.h>

#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <dlfcn.h>

namespace {

QString fileOf(CK_FUNCTION_LIST *fn) {
    char *name = p11_kit_module_get_filename(fn);
    const QString file = name ? QFile::decodeName(name) : QString();
    std::free(name);
    return file;
}

// Resolves symlinks so that two spellings of one library compare equal. A name that is no existing
// path, such as a bare module name, comes back unchanged.
QString canonical(const QString &file) {
    const QString c = QFileInfo(file).canonicalFilePath();
    return c.isEmpty() ? file : c;
}

bool isTrustStore(CK_FUNCTION_LIST *fn) {
    char *v = p11_kit_config_option(fn, "trust-policy");
    const bool yes = v && (qstrcmp(v, "yes") == 0 || qstrcmp(v, "true") == 0);
    std::free(v);
    return yes;
}

// Card drivers start threads and keep state of their own; unloading one in
// the middle of a run is not what their makers test. They stay loaded once
// loaded, as this library's other dependencies do.
void pin(const QString &file) {
    // RTLD_NOLOAD finds only a library already in the process and RTLD_NODELETE keeps it mapped,
    // so dlclose merely gives back the extra reference.
    if (void *h = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
        dlclose(h);
}

} // namespace

TPkcs11Modules::TPkcs11Modules(const QString &extra) {
    registered_ = p11_kit_modules_load_and_initialize(0);
    // A failed load gives null and leaves the list empty; otherwise a null entry ends the array.
    for (CK_FUNCTION_LIST **m = registered_; m && *m; ++m) {
        if (isTrustStore(*m))
            continue;
        const QString file = fileOf(*m);
        pin(file);
        modules_.append({*m, file});
    }
    if (extra.isEmpty())
        return;
    const QString wanted = canonical(extra);
    for (const Module &m : std::as_const(modules_))
        if (canonical(m.file) == wanted)
            return; // p11-kit knows it already
    extra_ = p11_kit_module_load(QFile::encodeName(extra).constData(), 0);
    if (!extra_) {
        problem_ = QStringLiteral("Nie można wczytać modułu PKCS#11 %1: %2")
                       .arg(extra, QString::fromUtf8(p11_kit_message()));
        return;
    }
    const CK_RV rv = p11_kit_module_initialize(extra_);
    if (rv != CKR_OK) {
        problem_ = QStringLiteral("Moduł PKCS#11 %1 nie daje się uruchomić (kod 0x%2).")
                       .arg(extra)
                       .arg(qulonglong(rv), 0, 16);
        p11_kit_module_release(extra_);
        // Cleared so that the destructor does not finalise a module that never started.
        extra_ = nullptr;
        return;
    }
    const QString file = fileOf(extra_);
    pin(file);
    modules_.append({extra_, file});
}

TPkcs11Modules::~TPkcs11Modules() {
    if (extra_) {
        p11_kit_module_finalize(extra_);
        p11_kit_module_release(extra_);
    }
    if (registered_)
        p11_kit_modules_finalize_and_release(registered_);
}
