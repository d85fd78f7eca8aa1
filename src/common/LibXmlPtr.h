#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

// Owners of the libxml2 objects every library of ours handles (header only:
// each links libxml2 itself). jpkxml/XmlPtr.h adds the reader, XPath and
// schema objects.
template <auto Release> struct TXmlRelease {
    template <class T> void operator()(T *p) const {
        if (p)
            Release(p);
    }
};

// xmlFree is a function pointer variable, not a function.
struct TXmlFreeChars {
    void operator()(xmlChar *p) const {
        if (p)
            xmlFree(p);
    }
};

// A parser context frees the document it was building with it.
struct TXmlFreeParserCtxt {
    void operator()(xmlParserCtxtPtr p) const {
        if (!p)
            return;
        if (p->myDoc)
            xmlFreeDoc(p->myDoc);
        p->myDoc = nullptr;
        xmlFreeParserCtxt(p);
    }
};

using XmlDocPtr = std::unique_ptr<xmlDoc, TXmlRelease<xmlFreeDoc>>;
using XmlCharPtr = std::unique_ptr<xmlChar, TXmlFreeChars>;
using XmlParserCtxtPtr = std::unique_ptr<xmlParserCtxt, TXmlFreeParserCtxt>;
