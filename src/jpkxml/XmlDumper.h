#pragma once

#include <QString>
#include <QStringList>

#include <libxml/tree.h>

#include <memory>

// Flattens a document, or only its JPK header, into name=value lines keyed
// by local name (etd:NIP gives NIP, xmlns:etd gives etd, xmlns stays xmlns).
// Files are read as a stream; the list itself holds one line per element and
// attribute, so a full dump of a big file is as large as its data.
class TXmlDumper {
public:
    TXmlDumper();
    virtual ~TXmlDumper();
    TXmlDumper(const TXmlDumper &) = delete;
    TXmlDumper &operator=(const TXmlDumper &) = delete;

    virtual bool HasDumpStrings() const { return bool(FDumpStrings); }
    // The one list every entry point fills and returns; created empty on demand.
    virtual QStringList &DumpStrings();
    // Value of the node's first child node; empty when none or null.
    virtual QString FirstChildValue(const xmlNode *node) const;
    // Value of the node's first attribute; empty when none or null.
    virtual QString FirstAttributeValue(const xmlNode *node) const;

    // Cleared, then the full dump of the document element. A file that is
    // missing or not well-formed gives an empty list.
    QStringList &Dump(const QString &XmlFileName);
    // Cleared, then the header dump of the document element.
    QStringList &GetListNodesJPKHeader(const QString &XmlFileName);
    // The header dump of Node appended (the list is not cleared).
    QStringList &DumpHeaderNodes(const xmlNode *Node);
    // Value of the first line named NameNode, letter case ignored.
    QString GetNode(const QString &NameNode) const;

    // The dump lookup every reader of dumps uses: the first line whose name
    // equals name without regard to letter case; the text after the first "=".
    static QString lookup(const QStringList &dump, const QString &name);
    // "prefix:name" -> "name", trimmed.
    static QString localName(const QString &qualifiedName);

private:
    void dumpFile(const QString &file, bool headerOnly);

    std::unique_ptr<QStringList> FDumpStrings;
};
