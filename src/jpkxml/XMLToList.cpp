/*
 * Loads the file through TXmlDocument and flattens the root's child elements into lines,
 * collecting them aside so that List changes only on success.
 */
#include "jpkxml/XMLToList.h"

#include "jpkxml/XmlDocument.h"

#include <QFileInfo>

bool TXMLToList::XMLToList(QStringList &List, const QString &FileName) {
    if (!QFileInfo(FileName).isFile())
        return false;
    TXmlDocument doc;
    if (!doc.load(FileName))
        return false;
    const xmlNode *root = doc.documentElement();
    if (!root)
        return false;
    QStringList entries;
    for (const xmlNode *node = root->children; node; node = node->next) {
        // Comments and other non-element nodes are skipped.
        if (node->type != XML_ELEMENT_NODE)
            continue;
        const xmlAttr *first = node->properties;
        // An element without attributes becomes "name=" with an empty value.
        const QString value =
            first ? TXmlDocument::nodeValue(reinterpret_cast<const xmlNode *>(first)) : QString();
        entries << TXmlDocument::nodeName(node) + QLatin1Char('=') + value;
    }
    List = entries;
    return true;
}
