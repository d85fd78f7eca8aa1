/*
 * Answers queries by two routes: the file-name overloads hand a visitor to scan, which streams the
 * file, and the document overloads run XPath on a loaded tree. GetNode is the exception: it takes
 * a file name but loads the whole document through GetDOMDocument, which also replaces xml2.
 */
#include "jpkxml/XmlFinder.h"

#include "jpkxml/XmlStream.h"

#include <QStringList>

// The file-name overloads read the file as a stream (memory stays flat for
// big files) and read it to its end, so that a file which is not well-formed
// gives empty text or 0 exactly as a failed load does.

namespace {
QString localNameQuery(const QString &nodeName) {
    return QStringLiteral("//*[local-name()='") + nodeName + QStringLiteral("']");
}

QString str(const xmlChar *p) {
    return p ? QString::fromUtf8(reinterpret_cast<const char *>(p)) : QString();
}

// Walks every node of the file; visit(reader) returns false once it needs
// nothing more (the rest is still read to check the file). False when the
// file is missing or broken.
template <class Visit> bool scan(const QString &xmlFile, Visit visit) {
    // Set up before the reader is opened, so that it is in place for errors from opening as well
    // as from reading.
    TXmlErrorScope errors;
    XmlTextReaderPtr reader(TXmlStream::openReader(xmlFile));
    if (!reader)
        return false;
    bool wanted = true;
    int ret;
    while ((ret = xmlTextReaderRead(reader.get())) == 1)
        if (wanted && xmlTextReaderNodeType(reader.get()) == XML_READER_TYPE_ELEMENT)
            wanted = visit(reader.get());
    // The reader returns 0 at the end of the file and a negative value on an error. The collected
    // errors must be clear as well.
    return ret == 0 && !errors.parseError().failed();
}

// Compares UTF-8 bytes, so letter case counts. It works for elements and attributes alike, because
// the reader reports the node it stands on.
bool localNameIs(xmlTextReaderPtr r, const QByteArray &name) {
    const xmlChar *local = xmlTextReaderConstLocalName(r);
    return local && name == reinterpret_cast<const char *>(local);
}
} // namespace

TXmlFinder::TXmlFinder() = default;
TXmlFinder::~TXmlFinder() = default;

std::shared_ptr<TXmlDocument> TXmlFinder::GetDOMDocument(const QString &xmlFile) {
    auto doc = std::make_shared<TXmlDocument>();
    if (!doc->load(xmlFile)) {
        // A failed load also drops the document kept before, so xml2 does not go on holding the
        // result of an earlier file.
        xml2.reset();
        return nullptr;
    }
    xml2 = doc;
    return doc;
}

QString TXmlFinder::GetNodeValue(const QString &xmlFile, const QString &nodeName) {
    const QByteArray name = nodeName.toUtf8();
    QString value;
    const bool ok = scan(xmlFile, [&](xmlTextReaderPtr r) {
        if (!localNameIs(r, name))
            return true;
        // xmlTextReaderReadString returns a new string that the caller must free, which XmlCharPtr
        // does. It may be null, which str turns into empty text.
        XmlCharPtr text(xmlTextReaderReadString(r));
        value = str(text.get());
        return false;
    });
    // The value may be found long before the end of the file, and is discarded here if a later
    // part turns out to be broken.
    return ok ? value : QString();
}

QString TXmlFinder::GetNodeValue(const TXmlDocument *doc, const QString &nodeName) const {
    if (!doc)
        return QString();
    return TXmlDocument::text(doc->selectSingleNode(localNameQuery(nodeName)));
}

QString TXmlFinder::GetAttributeValue(const QString &xmlFile, const QString &nodeName,
                                      const QString &AttrName) {
    const QByteArray name = nodeName.toUtf8();
    const QByteArray attr = AttrName.toUtf8();
    QString value;
    const bool ok = scan(xmlFile, [&](xmlTextReaderPtr r) {
        if (!localNameIs(r, name))
            return true;
        while (xmlTextReaderMoveToNextAttribute(r) == 1) {
            // Namespace declarations are not attributes for XPath.
            if (xmlTextReaderIsNamespaceDecl(r) != 1 && localNameIs(r, attr)) {
                value = str(xmlTextReaderConstValue(r));
                break;
            }
        }
        // The loop stepped from the element onto its attributes; this puts the reader back before
        // scan reads on.
        xmlTextReaderMoveToElement(r);
        // The first element with the name settles the answer. If it lacks the attribute, value
        // stays empty and later elements are not asked.
        return false;
    });
    return ok ? value : QString();
}

QString TXmlFinder::GetAttributeValue(const TXmlDocument *doc, const QString &nodeName,
                                      const QString &AttrName) const {
    if (!doc)
        return QString();
    return TXmlDocument::text(doc->selectSingleNode(
        localNameQuery(nodeName) + QStringLiteral("/@*[local-name()='") + AttrName + QStringLiteral("']")));
}

int TXmlFinder::GetNodeCount(const QString &xmlFile, const QString &nodeName) {
    const QByteArray name = nodeName.toUtf8();
    int count = 0;
    const bool ok = scan(xmlFile, [&](xmlTextReaderPtr r) {
        if (localNameIs(r, name))
            ++count;
        // Counting needs every element, so the visitor does not stop early. Nested matches count
        // separately: <a><a/></a> gives 2 for "a".
        return true;
    });
    return ok ? count : 0;
}

int TXmlFinder::GetNodeCount(const TXmlDocument *doc, const QString &nodeName) const {
    if (!doc)
        return 0;
    return int(doc->selectNodes(localNameQuery(nodeName)).size());
}

QString TXmlFinder::GetNode(const QString &xmlFile, const QString &nodeName) {
    std::shared_ptr<TXmlDocument> doc = GetDOMDocument(xmlFile);
    if (!doc)
        return QString();
    xmlNodePtr root = doc->documentElement();
    if (!root)
        return QString();
    // Namespace declarations are attributes of the document element here.
    QStringList uris;
    for (xmlNsPtr ns = root->nsDef; ns; ns = ns->next)
        uris.append(str(ns->href));
    for (xmlAttrPtr a = root->properties; a; a = a->next)
        if (TXmlDocument::nodeName(reinterpret_cast<xmlNodePtr>(a)).contains(QLatin1String("xmlns")))
            uris.append(TXmlDocument::text(reinterpret_cast<xmlNodePtr>(a)));
    // With no namespace declared on the root, the plain name is enough: in XPath 1.0 an unprefixed
    // name matches elements in no namespace.
    if (uris.isEmpty())
        return TXmlDocument::text(doc->selectSingleNode(QStringLiteral("//") + nodeName));
    // If the root declares two namespaces and the element is in the second, the first pass finds
    // nothing and the second finds it. A namespace declared only deeper in the tree is not tried.
    for (const QString &uri : uris) {
        doc->setSelectionNamespace(uri);
        if (xmlNodePtr node = doc->selectSingleNode(QStringLiteral("//ns:") + nodeName)) {
            // xml2 shares this document, so the binding is removed on both ways out. The node
            // belongs to the document and stays valid.
            doc->setSelectionNamespace(QString());
            return TXmlDocument::text(node);
        }
    }
    doc->setSelectionNamespace(QString());
    return QString();
}
