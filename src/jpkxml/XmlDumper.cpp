/*
 * Turns XML into name=value strings by two routes: dumpFile streams a file through
 * TXmlStream::walk, while DumpHeaderNodes walks a loaded tree recursively. Both fill the one list
 * that DumpStrings creates on first use, and GetNode searches it afterwards. The file route clears
 * the list first and the tree route appends to it. The returned references all point to that list,
 * so the next dump changes what an earlier caller still holds.
 */
#include "jpkxml/XmlDumper.h"

#include "jpkxml/XmlDocument.h"
#include "jpkxml/XmlStream.h"

namespace {
QString line(std::string_view name, std::string_view value) {
    QString s = QString::fromUtf8(name.data(), qsizetype(name.size()));
    s += QLatin1Char('=');
    s += QString::fromUtf8(value.data(), qsizetype(value.size()));
    return s;
}

bool isRowName(const QString &name) {
    return name == QLatin1String("SprzedazWiersz") || name == QLatin1String("ZakupWiersz");
}
} // namespace

TXmlDumper::TXmlDumper() = default;
TXmlDumper::~TXmlDumper() = default;

QStringList &TXmlDumper::DumpStrings() {
    if (!FDumpStrings)
        FDumpStrings = std::make_unique<QStringList>();
    return *FDumpStrings;
}

// Looks at the first child node alone: <a>x</a> gives "x", but <a><b/>x</a> gives empty text,
// because the first child is then an element.
QString TXmlDumper::FirstChildValue(const xmlNode *node) const {
    return node ? TXmlDocument::nodeValue(node->children) : QString();
}

QString TXmlDumper::FirstAttributeValue(const xmlNode *node) const {
    if (!node || node->type != XML_ELEMENT_NODE)
        return QString();
    // libxml2 keeps namespace declarations in nsDef, apart from properties, so a declaration wins
    // over an ordinary attribute wherever it was written.
    if (node->nsDef)
        return QString::fromUtf8(reinterpret_cast<const char *>(node->nsDef->href));
    return TXmlDocument::nodeValue(reinterpret_cast<const xmlNode *>(node->properties));
}

QString TXmlDumper::localName(const QString &qualifiedName) {
    const int colon = qualifiedName.indexOf(QLatin1Char(':'));
    return (colon < 0 ? qualifiedName : qualifiedName.mid(colon + 1)).trimmed();
}

// Splits at the first "=", so "A=1=2" looked up as "a" gives "1=2". A line without "=" is all name
// and gives an empty value, which the caller cannot tell from a missing name.
QString TXmlDumper::lookup(const QStringList &dump, const QString &name) {
    for (const QString &l : dump) {
        const int eq = l.indexOf(QLatin1Char('='));
        const QStringView n = eq < 0 ? QStringView(l) : QStringView(l).left(eq);
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return eq < 0 ? QString() : l.mid(eq + 1);
    }
    return QString();
}

QString TXmlDumper::GetNode(const QString &NameNode) const {
    return FDumpStrings ? lookup(*FDumpStrings, NameNode) : QString();
}

void TXmlDumper::dumpFile(const QString &file, bool headerOnly) {
    QStringList &list = DumpStrings();
    list.clear();
    const bool ok = TXmlStream::walk(file, headerOnly ? TXmlStream::Mode::Header : TXmlStream::Mode::Full,
                                     [&](const TXmlDumpItem &item) {
                                         list.append(line(item.name, item.value));
                                         return true;
                                     });
    if (!ok)
        list.clear(); // a file that does not load dumps to nothing
}

QStringList &TXmlDumper::Dump(const QString &XmlFileName) {
    dumpFile(XmlFileName, false);
    return DumpStrings();
}

QStringList &TXmlDumper::GetListNodesJPKHeader(const QString &XmlFileName) {
    dumpFile(XmlFileName, true);
    return DumpStrings();
}

QStringList &TXmlDumper::DumpHeaderNodes(const xmlNode *Node) {
    QStringList &list = DumpStrings();
    if (!Node)
        return list;
    if (Node->type == XML_ELEMENT_NODE) {
        const QString name = localName(TXmlDocument::nodeName(Node));
        list.append(name + QLatin1Char('=') + FirstChildValue(Node));
        // The root keeps its own line, but its namespaces and attributes are left out. The test
        // uses the local name, so a prefixed JPK root counts too.
        if (name != QLatin1String("JPK")) {
            for (const xmlNs *ns = Node->nsDef; ns; ns = ns->next) {
                const QString value = QString::fromUtf8(reinterpret_cast<const char *>(ns->href));
                if (!value.isEmpty())
                    list.append((ns->prefix ? QString::fromUtf8(reinterpret_cast<const char *>(ns->prefix))
                                            : QStringLiteral("xmlns")) +
                                QLatin1Char('=') + value);
            }
            for (const xmlAttr *a = Node->properties; a; a = a->next) {
                const QString value = TXmlDocument::nodeValue(reinterpret_cast<const xmlNode *>(a));
                if (!value.isEmpty())
                    list.append(localName(TXmlDocument::nodeName(reinterpret_cast<const xmlNode *>(a))) +
                                QLatin1Char('=') + value);
            }
        }
    }
    // The first child is dumped whatever it is; from the second on, a row element ends the loop.
    // With children Naglowek, SprzedazWiersz, SprzedazCtrl, only Naglowek is dumped. The break
    // ends this level alone, and the caller's loop goes on with its next sibling.
    bool first = true;
    for (const xmlNode *child = Node->children; child; child = child->next) {
        if (!first && child->type == XML_ELEMENT_NODE && isRowName(localName(TXmlDocument::nodeName(child))))
            break;
        first = false;
        DumpHeaderNodes(child);
    }
    return list;
}
