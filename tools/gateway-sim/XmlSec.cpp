/*
 * Starts and stops xmlsec for the process, makes Id attributes findable for references, and wraps
 * OpenSSL keys for xmlsec. The library object has to be alive and ok before keyFrom or a signature
 * context is used, and registerIds has to run on a document before its "#id" references are
 * resolved.
 */
#include "XmlSec.h"

#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/xmlsec.h>

#include <openssl/evp.h>

#include <set>
#include <string>

XmlSecLibrary::XmlSecLibrary() {
    if (xmlSecInit() < 0)
        return;
    if (xmlSecCheckVersion() != 1 || xmlSecCryptoAppInit(nullptr) < 0 || xmlSecCryptoInit() < 0)
        return;
    // Failures are reported through our own codes; xmlsec's trace goes nowhere.
    xmlSecErrorsDefaultCallbackEnableOutput(0);
    ok_ = true;
}

XmlSecLibrary::~XmlSecLibrary() {
    if (ok_) {
        xmlSecCryptoShutdown();
        xmlSecCryptoAppShutdown();
    }
    xmlSecShutdown();
}

namespace xmlsec {

// Walks a sibling list and recurses into children. All levels share seen, so equal values clash
// wherever they stand; the walk stops at the first repeat, with earlier ids already registered.
static bool registerIn(xmlDoc *doc, xmlNode *node, std::set<std::string> &seen) {
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        for (xmlAttr *a = node->properties; a; a = a->next) {
            if (a->ns || xmlStrcmp(a->name, BAD_CAST "Id") != 0)
                continue;
            xmlChar *value = xmlNodeListGetString(doc, a->children, 1);
            if (!value)
                continue;
            const std::string v(reinterpret_cast<const char *>(value));
            if (!seen.insert(v).second) {
                xmlFree(value);
                return false;
            }
            // An ID the parser has already registered is left alone, since adding it again would
            // fail.
            if (!xmlGetID(doc, value))
                xmlAddID(nullptr, doc, value, a);
            xmlFree(value);
        }
        if (!registerIn(doc, node->children, seen))
            return false;
    }
    return true;
}

bool registerIds(xmlDoc *doc) {
    std::set<std::string> seen;
    return registerIn(doc, xmlDocGetRootElement(doc), seen);
}

KeyPtr keyFrom(EVP_PKEY *key) {
    if (!key || EVP_PKEY_up_ref(key) != 1)
        return nullptr;
    // Adopting takes over the reference gained above, so the caller keeps its own. Once
    // xmlSecKeySetValue succeeds, data belongs to k.
    xmlSecKeyDataPtr data = xmlSecOpenSSLEvpKeyAdopt(key);
    if (!data) {
        EVP_PKEY_free(key);
        return nullptr;
    }
    KeyPtr k(xmlSecKeyCreate());
    if (!k || xmlSecKeySetValue(k.get(), data) < 0) {
        xmlSecKeyDataDestroy(data);
        return nullptr;
    }
    return k;
}

} // namespace xmlsec
