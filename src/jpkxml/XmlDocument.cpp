/*
 * Wraps a libxml2 tree held in doc_: parsing, XPath selection, reading and building nodes, and
 * writing. load and loadXML replace the tree and set parseError_ together, so a failed parse
 * leaves no tree. Elements handed out point into doc_, and a later load, loadXML or createRoot
 * invalidates them. save goes through toXml, so both give the same bytes.
 */
#include "jpkxml/XmlDocument.h"

#include "jpkxml/XmlEntityLoader.h"
#include "jpkxml/XmlParseGuard.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <libxml/xmlsave.h>
#include <libxml/xpathInternals.h>

namespace {
// The pointer borrows the array's buffer. Passing a temporary such as name.toUtf8() works only
// within the same full expression; storing the result would leave it dangling.
const xmlChar *u(const QByteArray &b) {
    return reinterpret_cast<const xmlChar *>(b.constData());
}
QString s(const xmlChar *p) {
    return p ? QString::fromUtf8(reinterpret_cast<const char *>(p)) : QString();
}
// For strings libxml2 allocated for the caller: the text is copied before owned frees the buffer.
// Pointers that belong to the tree go through s() instead.
QString take(xmlChar *p) {
    XmlCharPtr owned(p);
    return s(p);
}
} // namespace

TXmlDocument::TXmlDocument() = default;
TXmlDocument::~TXmlDocument() = default;
TXmlDocument::TXmlDocument(TXmlDocument &&) noexcept = default;
TXmlDocument &TXmlDocument::operator=(TXmlDocument &&) noexcept = default;

// Dropping blank nodes lets toXml indent afresh, since libxml2 does not reformat around existing
// text. NONET bars network fetches.
int TXmlDocument::parseOptions() {
    return XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_BIG_LINES;
}

bool TXmlDocument::load(const QString &path) {
    TXmlEntityLoader::install();
    // A zero-length file is answered before the parser runs, with a fixed position of 1, 1. A
    // missing file goes on to readFile.
    if (QFileInfo(path).isFile() && QFileInfo(path).size() == 0) {
        doc_.reset();
        parseError_ =
            TXmlParseError::make(TXmlParseError::kEmptyFile, QStringLiteral("Document is empty"), 1, 1);
        return false;
    }
    // The scope must exist before parsing starts, because parseError() reports what it gathered
    // meanwhile.
    TXmlErrorScope errors;
    doc_.reset(TXmlParseGuard::readFile(path, parseOptions()));
    parseError_ = errors.parseError();
    if (doc_ && parseError_.failed())
        doc_.reset(); // a namespace error leaves a tree, but the file is not sound
    // Ensures that a false result comes with a failed parseError_, even when the parser gave no
    // message.
    if (!doc_ && !parseError_.failed())
        parseError_ = TXmlParseError::make(TXmlParseError::kCannotRead,
                                           QStringLiteral("failed to load \"%1\"").arg(path));
    return bool(doc_);
}

bool TXmlDocument::loadXML(const QByteArray &xml) {
    TXmlEntityLoader::install();
    TXmlErrorScope errors;
    doc_.reset(TXmlParseGuard::readMemory(xml, nullptr, parseOptions()));
    parseError_ = errors.parseError();
    if (doc_ && parseError_.failed())
        doc_.reset();
    // No tree and no message is reported as an empty document.
    if (!doc_ && !parseError_.failed())
        parseError_ = TXmlParseError::make(TXmlParseError::kEmptyFile, QStringLiteral("Document is empty"));
    return bool(doc_);
}

xmlNodePtr TXmlDocument::documentElement() const {
    return doc_ ? xmlDocGetRootElement(doc_.get()) : nullptr;
}

std::vector<xmlNodePtr> TXmlDocument::selectNodes(const QString &xpath, xmlNodePtr context) const {
    std::vector<xmlNodePtr> result;
    if (!doc_)
        return result;
    // Without a context, relative paths start at the root element, not at the document node.
    if (!context)
        context = documentElement();
    if (!context)
        return result;
    TXmlErrorScope errors; // an invalid expression is an empty result, not a message on stderr
    XmlXPathContextPtr ctx(xmlXPathNewContext(doc_.get()));
    if (!ctx)
        return result;
    ctx->node = context;
    // In XPath 1.0 an unprefixed name matches only elements in no namespace, so with selectionNs_
    // set JPK has to be asked for as ns:JPK.
    if (!selectionNs_.isEmpty())
        xmlXPathRegisterNs(ctx.get(), BAD_CAST "ns", u(selectionNs_.toUtf8()));
    XmlXPathObjectPtr obj(xmlXPathEvalExpression(u(xpath.toUtf8()), ctx.get()));
    // An expression that yields a number, string or boolean, such as count(*), also gives an empty
    // list.
    if (!obj || obj->type != XPATH_NODESET || !obj->nodesetval)
        return result;
    result.reserve(size_t(obj->nodesetval->nodeNr));
    for (int i = 0; i < obj->nodesetval->nodeNr; ++i)
        result.push_back(obj->nodesetval->nodeTab[i]);
    return result;
}

xmlNodePtr TXmlDocument::selectSingleNode(const QString &xpath, xmlNodePtr context) const {
    const auto nodes = selectNodes(xpath, context);
    return nodes.empty() ? nullptr : nodes.front();
}

QString TXmlDocument::nodeName(const xmlNode *node) {
    if (!node)
        return QString();
    // A namespace node is really an xmlNs, which shares only the position of its type field with
    // xmlNode, so it must be handled before name or ns is read.
    if (node->type == XML_NAMESPACE_DECL) {
        auto ns = reinterpret_cast<const xmlNs *>(node);
        return ns->prefix ? QStringLiteral("xmlns:") + s(ns->prefix) : QStringLiteral("xmlns");
    }
    const QString local = s(node->name);
    if ((node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE) && node->ns && node->ns->prefix)
        return s(node->ns->prefix) + QLatin1Char(':') + local;
    return local;
}

QString TXmlDocument::text(const xmlNode *node) {
    return node ? take(xmlNodeGetContent(node)) : QString();
}

QString TXmlDocument::nodeValue(const xmlNode *node) {
    if (!node)
        return QString();
    switch (node->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
        return s(node->content);
    case XML_ATTRIBUTE_NODE:
        return take(xmlNodeGetContent(node));
    // Elements end here with an empty string; text() is the call that gathers their content.
    default:
        return QString();
    }
}

QString TXmlDocument::attribute(const xmlNode *node, const QString &name) {
    if (!node || node->type != XML_ELEMENT_NODE)
        return QString();
    // Names are compared with their prefix, so an attribute written as xsi:type is not found as
    // "type".
    for (xmlAttrPtr a = node->properties; a; a = a->next)
        if (nodeName(reinterpret_cast<xmlNodePtr>(a)) == name)
            return take(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a)));
    return QString();
}

xmlNodePtr TXmlDocument::createRoot(const QString &name, const QString &nsUri) {
    doc_.reset(xmlNewDoc(BAD_CAST "1.0"));
    xmlNodePtr root = xmlNewDocNode(doc_.get(), nullptr, u(name.toUtf8()), nullptr);
    // The null prefix makes nsUri the default namespace, which appendElement then passes on
    // through parent->ns.
    if (!nsUri.isEmpty())
        xmlSetNs(root, xmlNewNs(root, u(nsUri.toUtf8()), nullptr));
    xmlDocSetRootElement(doc_.get(), root);
    return root;
}

xmlNodePtr TXmlDocument::appendElement(xmlNodePtr parent, const QString &name, const QString &text) {
    // A null text creates the element without content.
    if (!parent)
        return nullptr;
    // xmlNewTextChild escapes the text it is given.
    return xmlNewTextChild(parent, parent->ns, u(name.toUtf8()), text.isNull() ? nullptr : u(text.toUtf8()));
}

void TXmlDocument::setAttribute(xmlNodePtr element, const QString &name, const QString &value) {
    if (element)
        xmlSetProp(element, u(name.toUtf8()), u(value.toUtf8()));
}

void TXmlDocument::setText(xmlNodePtr element, const QString &text) {
    if (!element)
        return;
    // xmlNodeSetContent interprets entity references in its input, so a raw ampersand must be
    // escaped first. The call also replaces any children the element had.
    XmlCharPtr escaped(xmlEncodeSpecialChars(element->doc, u(text.toUtf8())));
    xmlNodeSetContent(element, escaped.get());
}

QByteArray TXmlDocument::toXml() const {
    if (!doc_)
        return QByteArray();
    xmlChar *mem = nullptr;
    int size = 0;
    // libxml2 allocates mem; the returned array copies it before owned releases it.
    xmlDocDumpFormatMemoryEnc(doc_.get(), &mem, &size, "utf-8", 1);
    XmlCharPtr owned(mem);
    return QByteArray(reinterpret_cast<const char *>(mem), size);
}

bool TXmlDocument::save(const QString &path) const {
    if (!doc_)
        return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray xml = toXml();
    // commit runs only after a complete write. Otherwise QSaveFile discards its temporary file and
    // the old target stays.
    return f.write(xml) == xml.size() && f.commit();
}
