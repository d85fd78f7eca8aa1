#include "signer/XmlSecSession.h"

#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/xmlsec.h>

#include <stdexcept>

namespace {
void quietErrors(const char *, int, const char *, const char *, const char *, int, const char *) {}
} // namespace

TXmlSecSession::TXmlSecSession() {
    if (xmlSecInit() < 0)
        throw std::runtime_error("xmlsec init");
    if (xmlSecCryptoAppInit(nullptr) < 0) {
        xmlSecShutdown();
        throw std::runtime_error("xmlsec crypto app init");
    }
    if (xmlSecCryptoInit() < 0) {
        xmlSecCryptoAppShutdown();
        xmlSecShutdown();
        throw std::runtime_error("xmlsec crypto init");
    }
    // Base64 on one line, as in the Ministry's signed example.
    xmlSecBase64SetDefaultLineSize(1 << 24);
    // Failures are reported by the result; xmlsec's own account of them
    // would only clutter the program's output.
    xmlSecErrorsSetCallback(quietErrors);
}

TXmlSecSession::~TXmlSecSession() {
    // xmlsec stays loaded: nothing of this library may be left in it.
    xmlSecErrorsSetCallback(xmlSecErrorsDefaultCallback);
    xmlSecBase64SetDefaultLineSize(XMLSEC_BASE64_LINESIZE);
    xmlSecCryptoShutdown();
    xmlSecCryptoAppShutdown();
    xmlSecShutdown();
}
