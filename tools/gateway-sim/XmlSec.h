#pragma once

#include <libxml/tree.h>
#include <openssl/evp.h>

#include <xmlsec/xmldsig.h>

#include <memory>

// xmlsec with its OpenSSL back end, set up once for the process.
class XmlSecLibrary {
public:
    XmlSecLibrary();
    ~XmlSecLibrary();
    XmlSecLibrary(const XmlSecLibrary &) = delete;
    XmlSecLibrary &operator=(const XmlSecLibrary &) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

namespace xmlsec {

struct Free {
    void operator()(xmlSecDSigCtx *p) const { xmlSecDSigCtxDestroy(p); }
    void operator()(xmlSecKey *p) const { xmlSecKeyDestroy(p); }
};
using DSigCtxPtr = std::unique_ptr<xmlSecDSigCtx, Free>;
using KeyPtr = std::unique_ptr<xmlSecKey, Free>;

// Registers every Id attribute of the document as an XML ID, so that
// "#id" references resolve. False when an Id value occurs twice: such a
// document could point a reference at a copy of the data it shows.
bool registerIds(xmlDoc *doc);

// An xmlsec key holding a copy of the given OpenSSL key.
KeyPtr keyFrom(EVP_PKEY *key);

} // namespace xmlsec
