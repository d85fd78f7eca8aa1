#pragma once

#include "common/LibXmlPtr.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlschemas.h>
#include <libxml/xpath.h>

#include <memory>

// Owning pointers for the libxml2 objects of reading, XPath and schemas;
// documents and texts are in common/LibXmlPtr.h.
using XmlXPathContextPtr = std::unique_ptr<xmlXPathContext, TXmlRelease<xmlXPathFreeContext>>;
using XmlXPathObjectPtr = std::unique_ptr<xmlXPathObject, TXmlRelease<xmlXPathFreeObject>>;
using XmlTextReaderPtr = std::unique_ptr<xmlTextReader, TXmlRelease<xmlFreeTextReader>>;
using XmlSchemaPtr = std::unique_ptr<xmlSchema, TXmlRelease<xmlSchemaFree>>;
using XmlSchemaParserCtxtPtr = std::unique_ptr<xmlSchemaParserCtxt, TXmlRelease<xmlSchemaFreeParserCtxt>>;
using XmlSchemaValidCtxtPtr = std::unique_ptr<xmlSchemaValidCtxt, TXmlRelease<xmlSchemaFreeValidCtxt>>;
