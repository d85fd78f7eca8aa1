/*
 * Wraps libxml2 for Qt code: parsing with collected messages, element lookup by namespace and
 * name, and writing XML back out. The lookups share one name test, go in document order and return
 * pointers into the tree, valid only while its document lives. Strings and buffers that libxml2
 * allocates are copied into Qt types and freed here.
 */
#include "XmlUtil.h"

#include <libxml/parser.h>
#include <libxml/xmlsave.h>

namespace xml {

// Remembers the handler in place so that the destructor can put it back; nested scopes must
// therefore end in reverse order.
ErrorScope::ErrorScope() : oldHandler_(xmlStructuredError), oldContext_(xmlStructuredErrorContext) {
    xmlSetStructuredErrorFunc(this, &ErrorScope::collect);
}

ErrorScope::~ErrorScope() {
    xmlSetStructuredErrorFunc(oldContext_, oldHandler_);
}

void ErrorScope::collect(void *self, xmlError *error) {
    if (!error || !error->message)
        return;
    QString msg = QString::fromUtf8(error->message).trimmed();
    // The message is filled in last, so a "%1" inside it is not taken for a placeholder.
    if (error->line > 0)
        msg = QStringLiteral("line %1: %2").arg(error->line).arg(msg);
    static_cast<ErrorScope *>(self)->messages_.append(msg);
}

DocPtr parse(const QByteArray &bytes, QStringList *errors) {
    ErrorScope scope;
    DocPtr doc(xmlReadMemory(bytes.constData(), int(bytes.size()), "request.xml", "UTF-8", XML_PARSE_NONET));
    if (errors)
        *errors = scope.messages();
    return doc;
}

// A null ns matches only elements without a namespace, not elements of any namespace.
bool is(const xmlNode *node, const char *ns, const char *local) {
    if (!node || node->type != XML_ELEMENT_NODE || xmlStrcmp(node->name, BAD_CAST local) != 0)
        return false;
    const xmlChar *href = node->ns ? node->ns->href : nullptr;
    if (!ns)
        return href == nullptr;
    return href && xmlStrcmp(href, BAD_CAST ns) == 0;
}

QString text(const xmlNode *node) {
    if (!node)
        return {};
    CharPtr content(xmlNodeGetContent(node));
    return content ? QString::fromUtf8(reinterpret_cast<const char *>(content.get())) : QString();
}

// A missing attribute gives a null string, one that is present but empty an empty string.
QString attr(const xmlNode *node, const char *name) {
    if (!node)
        return {};
    CharPtr value(xmlGetNoNsProp(node, BAD_CAST name));
    return value ? QString::fromUtf8(reinterpret_cast<const char *>(value.get())) : QString();
}

xmlNode *firstChild(xmlNode *parent, const char *ns, const char *local) {
    for (xmlNode *c = parent ? parent->children : nullptr; c; c = c->next)
        if (is(c, ns, local))
            return c;
    return nullptr;
}

QList<xmlNode *> children(xmlNode *parent, const char *ns, const char *local) {
    QList<xmlNode *> out;
    for (xmlNode *c = parent ? parent->children : nullptr; c; c = c->next)
        if (is(c, ns, local))
            out.append(c);
    return out;
}

static void collectDescendants(xmlNode *node, const char *ns, const char *local, QList<xmlNode *> &out) {
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        if (is(node, ns, local))
            out.append(node);
        collectDescendants(node->children, ns, local, out);
    }
}

// The node is tested on its own because collectDescendants also walks the siblings of its starting
// node; starting it at node would take in elements that follow it.
QList<xmlNode *> descendants(xmlNode *node, const char *ns, const char *local) {
    QList<xmlNode *> out;
    if (!node)
        return out;
    if (is(node, ns, local))
        out.append(node);
    collectDescendants(node->children, ns, local, out);
    return out;
}

QByteArray serialize(xmlDoc *doc) {
    xmlChar *buf = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc, &buf, &size, "UTF-8");
    // Frees the buffer once the return value has copied it; a failed dump leaves null and 0, which
    // gives an empty array.
    CharPtr owner(buf);
    return QByteArray(reinterpret_cast<const char *>(buf), size);
}

// Working byte by byte is enough, as no byte of a multi-byte UTF-8 character equals an ASCII one.
// Apostrophes stay as they are, so attribute values must stand in double quotes.
QByteArray escape(const QString &text) {
    QByteArray out;
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace xml
