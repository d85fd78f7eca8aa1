#pragma once

#include "jpkxml/XmlParseError.h"
#include "jpkxml/XmlPtr.h"

#include <QByteArray>
#include <QString>

#include <vector>

// One XML document in memory (DOM): load with a parse error, XPath 1.0 with
// the prefix "ns" bound to one namespace, node walking, building and saving.
// Loading never touches the network and refuses a document type declaration
// (TXmlParseGuard); whitespace-only text between elements is dropped.
class TXmlDocument {
public:
    TXmlDocument();
    ~TXmlDocument();
    TXmlDocument(TXmlDocument &&) noexcept;
    TXmlDocument &operator=(TXmlDocument &&) noexcept;

    // Parser options of every load of this folder.
    static int parseOptions();

    bool load(const QString &path);
    bool loadXML(const QByteArray &xml);
    const TXmlParseError &parseError() const { return parseError_; }

    bool isNull() const { return !doc_; }
    xmlDocPtr get() const { return doc_.get(); }
    // Takes the document out; the caller frees it.
    xmlDocPtr release() { return doc_.release(); }
    xmlNodePtr documentElement() const;

    // Binds "ns" to uri for the following selections (empty: unbound).
    void setSelectionNamespace(const QString &uri) { selectionNs_ = uri; }
    // Nodes selected by an XPath 1.0 expression from context (default: the
    // document element); empty on an invalid expression.
    std::vector<xmlNodePtr> selectNodes(const QString &xpath, xmlNodePtr context = nullptr) const;
    xmlNodePtr selectSingleNode(const QString &xpath, xmlNodePtr context = nullptr) const;

    // Qualified name of a node as written (prefix:local).
    static QString nodeName(const xmlNode *node);
    // Text of a node and everything below it.
    static QString text(const xmlNode *node);
    // Value of a text, CDATA, comment, processing instruction or attribute
    // node; empty for elements.
    static QString nodeValue(const xmlNode *node);
    // Attribute by qualified name; empty when absent.
    static QString attribute(const xmlNode *node, const QString &name);

    // Building: a new document with this root (in namespace nsUri when given).
    xmlNodePtr createRoot(const QString &name, const QString &nsUri = QString());
    // A child element in its parent's namespace, with text when given.
    static xmlNodePtr appendElement(xmlNodePtr parent, const QString &name, const QString &text = QString());
    static void setAttribute(xmlNodePtr element, const QString &name, const QString &value);
    static void setText(xmlNodePtr element, const QString &text);

    // Writes with the declaration <?xml version="1.0" encoding="utf-8"?>.
    bool save(const QString &path) const;
    QByteArray toXml() const;

private:
    XmlDocPtr doc_;
    TXmlParseError parseError_;
    QString selectionNs_;
};
