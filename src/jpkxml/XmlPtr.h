#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlschemas.h>
#include <libxml/xpath.h>

#include <memory>

// Owning pointers for libxml2 objects: every C resource is freed by its own
// release function when the pointer goes out of scope.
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

using XmlDocPtr = std::unique_ptr<xmlDoc, TXmlRelease<xmlFreeDoc>>;
using XmlCharPtr = std::unique_ptr<xmlChar, TXmlFreeChars>;
using XmlXPathContextPtr = std::unique_ptr<xmlXPathContext, TXmlRelease<xmlXPathFreeContext>>;
using XmlXPathObjectPtr = std::unique_ptr<xmlXPathObject, TXmlRelease<xmlXPathFreeObject>>;
using XmlTextReaderPtr = std::unique_ptr<xmlTextReader, TXmlRelease<xmlFreeTextReader>>;
using XmlSchemaPtr = std::unique_ptr<xmlSchema, TXmlRelease<xmlSchemaFree>>;
using XmlSchemaParserCtxtPtr = std::unique_ptr<xmlSchemaParserCtxt, TXmlRelease<xmlSchemaFreeParserCtxt>>;
using XmlSchemaValidCtxtPtr = std::unique_ptr<xmlSchemaValidCtxt, TXmlRelease<xmlSchemaFreeValidCtxt>>;
