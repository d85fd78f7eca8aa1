/*
 * Finds the file each library was loaded from through the address of something defined in it, then
 * reopens that file with the no-delete flag. The flag outlasts the dlclose that gives back the
 * extra reference.
 */
#include "signer_ui/LibraryPins.h"

#include <curl/curl.h>
#include <p11-kit/p11-kit.h>
#include <xmlsec/openssl/app.h>
#include <xmlsec/xmlsec.h>

#include <QGuiApplication>
#include <QWidget>

#include <dlfcn.h>

namespace {

void pin(const void *addressInLibrary) {
    Dl_info info{};
    // An address that cannot be traced to a file is skipped without an error.
    if (!dladdr(addressInLibrary, &info) || !info.dli_fname)
        return;
    // Already loaded: only the no-delete flag is added.
    if (void *h = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
        dlclose(h);
}

} // namespace

void pinDependencies() {
    pin(reinterpret_cast<const void *>(&xmlSecInit));
    pin(reinterpret_cast<const void *>(&xmlSecOpenSSLAppInit));
    pin(reinterpret_cast<const void *>(&curl_easy_init));
    pin(reinterpret_cast<const void *>(&p11_kit_module_load));
    pin(&QGuiApplication::staticMetaObject);
    pin(&QWidget::staticMetaObject);
}
