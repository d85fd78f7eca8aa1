#pragma once

#include "jpkxml/XmlDocument.h"

#include <QString>

#include <memory>

// Single questions about a JPK file by the local names of its elements, so
// that a query works alike whatever prefix or namespace the producer used.
class TXmlFinder {
public:
    TXmlFinder();
    ~TXmlFinder();

    // A freshly loaded document, or null when loading fails. The finder keeps
    // the latest one (xml2) until the next load; a caller that keeps the
    // returned pointer keeps the document alive on its own.
    std::shared_ptr<TXmlDocument> GetDOMDocument(const QString &xmlFile);

    // Text of the first element with that local name; empty if none.
    QString GetNodeValue(const QString &xmlFile, const QString &nodeName);
    QString GetNodeValue(const TXmlDocument *doc, const QString &nodeName) const;
    // Text of the attribute AttrName (local name) of the first element nodeName.
    QString GetAttributeValue(const QString &xmlFile, const QString &nodeName, const QString &AttrName);
    QString GetAttributeValue(const TXmlDocument *doc, const QString &nodeName,
                              const QString &AttrName) const;
    // Number of elements with that local name anywhere in the document.
    int GetNodeCount(const QString &xmlFile, const QString &nodeName);
    int GetNodeCount(const TXmlDocument *doc, const QString &nodeName) const;
    // Text of the first element nodeName found through the namespaces that
    // the document element declares, tried in order.
    QString GetNode(const QString &xmlFile, const QString &nodeName);

private:
    std::shared_ptr<TXmlDocument> xml2;
};
