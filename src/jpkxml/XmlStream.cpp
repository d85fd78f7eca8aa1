/*
 * Turns an XML file into a flow of name and value lines by pulling nodes from a libxml2 reader. An
 * element's line cannot go out when its start tag is read, because its value is that of its first
 * child node, so walk keeps one pending element with its attributes and hands them to the sink
 * once the next node settles the value. Header mode adds counters per depth that decide which
 * siblings are skipped and when the walk ends. rootElement uses the same reader but leaves at the
 * first element. Both open their error scope before the reader, so that a refused or broken file
 * leaves its reason there.
 */
#include "jpkxml/XmlStream.h"

#include "jpkxml/XmlChars.h"
#include "jpkxml/XmlEntityLoader.h"
#include "jpkxml/XmlParseGuard.h"
#include "jpkxml/XmlPtr.h"

#include <QFile>
#include <QFileInfo>

#include <string>
#include <vector>

namespace {
using XmlChars::allBlank;
using XmlChars::view;

// The name can stay a view, but the value is copied: the reader may reuse its buffer at the next
// move, while the line waits for a later node.
struct Attr {
    std::string_view name; // from the reader's dictionary: lives as long as the reader
    std::string value;
    bool namespaceDecl = false;
};

constexpr int kProgressEvery = 16384;
} // namespace

xmlTextReaderPtr TXmlStream::openReader(const QString &path, bool keepBlanks) {
    TXmlEntityLoader::install();
    // The document type check comes before libxml2 opens the file, so a refused file yields a null
    // reader and no node of it is read.
    if (!TXmlParseGuard::prologAllowed(path))
        return nullptr;
    return xmlReaderForFile(QFile::encodeName(path).constData(), nullptr,
                            XML_PARSE_NONET | XML_PARSE_BIG_LINES | XML_PARSE_COMPACT |
                                (keepBlanks ? 0 : XML_PARSE_NOBLANKS));
}

bool TXmlStream::walk(const QString &path, Mode mode, const Sink &sink, TXmlParseError *error,
                      const Progress &progress) {
    TXmlErrorScope errors;
    XmlTextReaderPtr reader(openReader(path));
    // Takes the parse error gathered in the scope; when nothing was raised, for instance because
    // the file could not be opened, a general message with the path stands in, so a false result
    // comes with a reason.
    auto fail = [&]() {
        if (error) {
            *error = errors.parseError();
            if (!error->failed())
                *error = TXmlParseError::make(TXmlParseError::kCannotRead,
                                              QStringLiteral("failed to load \"%1\"").arg(path));
        }
        return false;
    };
    if (!reader)
        return fail();
    xmlTextReaderPtr r = reader.get();
    const bool header = mode == Mode::Header;

    // The element whose line waits for its first child's value.
    bool pending = false;
    std::string_view pendingName;
    int pendingDepth = 0;
    // Slots are reused from one element to the next and attrCount tells how many are in use;
    // entries past it are leftovers of an earlier element.
    std::vector<Attr> attrs;
    size_t attrCount = 0;
    // Header mode: per depth, children seen and whether the rest is skipped.
    std::vector<int> childCount;
    std::vector<char> stopped;
    bool stop = false;

    // Sends the pending element, then its attributes that have a value. For <A x="1" y="">5</A>
    // the sink gets A with 5, then x with 1, and nothing for y. False means that the sink wants no
    // more.
    auto flush = [&](std::string_view value) {
        pending = false;
        if (!sink(TXmlDumpItem{pendingName, value, pendingDepth, false}))
            return false;
        for (size_t i = 0; i < attrCount; ++i)
            if (!attrs[i].value.empty() && !sink(TXmlDumpItem{attrs[i].name, attrs[i].value, pendingDepth,
                                                              true, attrs[i].namespaceDecl}))
                return false;
        return true;
    };
    // Header mode: counts a child of the node at depth-1; false when skipped.
    auto visitChild = [&](int depth, bool isElement, std::string_view localName) {
        if (!header || depth == 0)
            return true;
        const size_t parent = size_t(depth - 1);
        if (parent >= childCount.size())
            return true;
        // Once a parent is marked, its later children are refused without being counted, text and
        // comments included.
        if (stopped[parent])
            return false;
        const int seen = ++childCount[parent];
        if (isElement && parent == 0 && localName == "Ewidencja") {
            // The registers of a JPK_V7 file follow its header and declaration.
            stop = true;
            return false;
        }
        // A row counts as a repeat when anything was seen before it under the same parent. With
        // Naglowek, Podmiot1 and SprzedazWiersz under the root, the row is child 3 and ends the
        // walk; a row that is child 1 is still visited.
        if (isElement && seen > 1 && (localName == "SprzedazWiersz" || localName == "ZakupWiersz")) {
            stopped[parent] = 1;
            if (parent == 0)
                stop = true; // the root's later children are all skipped: nothing more to visit
            return false;
        }
        return true;
    };

    int ret = 1;
    bool haveNode = false; // true when xmlTextReaderNext already moved to the next node
    long nodes = 0;
    while (!stop) {
        if (!haveNode)
            ret = xmlTextReaderRead(r);
        haveNode = false;
        if (ret != 1)
            break;
        // Progress goes out once in 16384 nodes, as a call for each node would slow the loop.
        if (progress && (++nodes % kProgressEvery) == 0)
            progress(xmlTextReaderByteConsumed(r));
        const int type = xmlTextReaderNodeType(r);
        const int depth = xmlTextReaderDepth(r);
        switch (type) {
        case XML_READER_TYPE_ELEMENT: {
            // A new start tag while an element is pending means that element's first child is an
            // element, so it goes out with an empty value. This must come before pendingName and
            // attrs are overwritten below.
            if (pending && !flush({}))
                return true;
            const std::string_view local = view(xmlTextReaderConstLocalName(r));
            const bool empty = xmlTextReaderIsEmptyElement(r) == 1;
            if (!visitChild(depth, true, local)) {
                // This break leaves the switch; the loop then ends on its own condition.
                if (stop)
                    break;
                if (!empty) {
                    // xmlTextReaderNext jumps over the whole subtree and already stands on the
                    // following node, so the next turn must not read again or that node would be
                    // lost.
                    ret = xmlTextReaderNext(r);
                    haveNode = true;
                }
                continue;
            }
            if (header) {
                if (childCount.size() <= size_t(depth)) {
                    childCount.resize(size_t(depth) + 1);
                    stopped.resize(size_t(depth) + 1);
                }
                // The slot for this depth may hold the counts of an earlier element at the same
                // level, so it starts afresh.
                childCount[size_t(depth)] = 0;
                stopped[size_t(depth)] = 0;
            }
            pending = true;
            pendingName = local;
            pendingDepth = depth;
            attrCount = 0;
            if (!(header && local == "JPK") && xmlTextReaderHasAttributes(r) == 1) {
                while (xmlTextReaderMoveToNextAttribute(r) == 1) {
                    if (attrs.size() <= attrCount)
                        attrs.emplace_back();
                    attrs[attrCount].name = view(xmlTextReaderConstLocalName(r));
                    attrs[attrCount].value.assign(view(xmlTextReaderConstValue(r)));
                    attrs[attrCount].namespaceDecl = xmlTextReaderIsNamespaceDecl(r) == 1;
                    ++attrCount;
                }
                // Back from the attributes to the element itself, so that the next read goes on
                // from there.
                xmlTextReaderMoveToElement(r);
            }
            // An empty element such as <A/> gets no end tag node from the reader, so its line goes
            // out here.
            if (empty && !flush({}))
                return true;
            break;
        }
        case XML_READER_TYPE_END_ELEMENT:
            if (pending && !flush({}))
                return true;
            break;
        case XML_READER_TYPE_TEXT:
        case XML_READER_TYPE_CDATA:
        case XML_READER_TYPE_COMMENT:
        case XML_READER_TYPE_PROCESSING_INSTRUCTION: {
            const std::string_view value = view(xmlTextReaderConstValue(r));
            if (type == XML_READER_TYPE_TEXT && allBlank(value))
                break; // whitespace-only text counts as absent
            if (!visitChild(depth, false, {}))
                break;
            // The depth test accepts just a direct child of the pending element. After the flush
            // nothing is pending, so a second text or comment in the same element is dropped.
            if (pending && pendingDepth == depth - 1 && !flush(value))
                return true;
            break;
        }
        default:
            break; // whitespace, entity references, document type
        }
    }
    // The scope is asked as well as ret, since an error may have been raised without the last read
    // returning -1. A walk ended early by the sink has returned before this test.
    if (ret == -1 || errors.parseError().failed())
        return fail();
    if (pending)
        flush({});
    return true;
}

bool TXmlStream::rootElement(const QString &path, QString *nsUri, QString *localName, TXmlParseError *error) {
    if (QFileInfo(path).isFile() && QFileInfo(path).size() == 0) {
        // The push parser behind the reader words this case obscurely.
        if (error)
            *error =
                TXmlParseError::make(TXmlParseError::kEmptyFile, QStringLiteral("Document is empty"), 1, 1);
        return false;
    }
    TXmlErrorScope errors;
    XmlTextReaderPtr reader(openReader(path));
    // -1 stands for a reader that could not be opened; 0 after the loop means that the file ended
    // without an element.
    int ret = reader ? 1 : -1;
    while (reader && (ret = xmlTextReaderRead(reader.get())) == 1) {
        if (xmlTextReaderNodeType(reader.get()) == XML_READER_TYPE_ELEMENT) {
            // An error raised before the root was reached outweighs the root: the loop ends and
            // the error is reported below.
            if (errors.parseError().failed())
                break;
            if (nsUri)
                *nsUri = QString::fromUtf8(view(xmlTextReaderConstNamespaceUri(reader.get())));
            if (localName)
                *localName = QString::fromUtf8(view(xmlTextReaderConstLocalName(reader.get())));
            return true;
        }
    }
    if (error) {
        *error = errors.parseError();
        if (!error->failed())
            *error = ret == 0
                         ? TXmlParseError::make(XML_ERR_DOCUMENT_EMPTY, QStringLiteral("Document is empty"))
                         : TXmlParseError::make(TXmlParseError::kCannotRead,
                                                QStringLiteral("failed to load \"%1\"").arg(path));
    }
    return false;
}
