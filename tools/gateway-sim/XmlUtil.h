#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <libxml/tree.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlschemas.h>
#include <libxml/xpath.h>

#include <memory>

namespace xml {

struct Free {
    void operator()(xmlDoc *p) const { xmlFreeDoc(p); }
    void operator()(xmlChar *p) const { xmlFree(p); }
    void operator()(xmlXPathContext *p) const { xmlXPathFreeContext(p); }
    void operator()(xmlXPathObject *p) const { xmlXPathFreeObject(p); }
    void operator()(xmlTextReader *p) const { xmlFreeTextReader(p); }
    void operator()(xmlSchemaParserCtxt *p) const { xmlSchemaFreeParserCtxt(p); }
    void operator()(xmlSchemaValidCtxt *p) const { xmlSchemaFreeValidCtxt(p); }
};
using DocPtr = std::unique_ptr<xmlDoc, Free>;
using CharPtr = std::unique_ptr<xmlChar, Free>;
using ReaderPtr = std::unique_ptr<xmlTextReader, Free>;
using SchemaParserPtr = std::unique_ptr<xmlSchemaParserCtxt, Free>;
using SchemaValidPtr = std::unique_ptr<xmlSchemaValidCtxt, Free>;

inline constexpr const char *kNsMf = "http://e-dokumenty.mf.gov.pl";
inline constexpr const char *kNsDs = "http://www.w3.org/2000/09/xmldsig#";
inline constexpr const char *kNsXades = "http://uri.etsi.org/01903/v1.3.2#";

// Collects the parser's and validator's messages of one operation on this
// thread, "line N: message" each.
class ErrorScope {
public:
    ErrorScope();
    ~ErrorScope();
    ErrorScope(const ErrorScope &) = delete;
    ErrorScope &operator=(const ErrorScope &) = delete;
    const QStringList &messages() const { return messages_; }

private:
    static void collect(void *self, xmlError *error);
    QStringList messages_;
    xmlStructuredErrorFunc oldHandler_;
    void *oldContext_;
};

// Parses without network, entities or DTD loading; the declared encoding
// is ignored (the bytes are UTF-8 by then). Null when not well-formed.
DocPtr parse(const QByteArray &bytes, QStringList *errors = nullptr);

bool is(const xmlNode *node, const char *ns, const char *local);
QString text(const xmlNode *node);
QString attr(const xmlNode *node, const char *name);
xmlNode *firstChild(xmlNode *parent, const char *ns, const char *local);
QList<xmlNode *> children(xmlNode *parent, const char *ns, const char *local);
// Every descendant element (the node itself included) of that name.
QList<xmlNode *> descendants(xmlNode *node, const char *ns, const char *local);
QByteArray serialize(xmlDoc *doc);
QByteArray escape(const QString &text);

} // namespace xml
