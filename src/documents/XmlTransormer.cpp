/*
 * Turns an XML document into an HTML page by running one or more XSLT style sheets over it;
 * failures to load or transform come back as an HTML error page. The overloads that take a file
 * name load it and pass the document on to the overloads that take a document, and these end in
 * one shared transform step. Style, lastFolder_ and loadError_ carry the style block, the last
 * sheet's folder and the last load failure between calls. The style sheets can call three exact
 * decimal functions, which the constructor registers with libxslt before a sheet is loaded through
 * the object.
 */
#include "documents/XmlTransormer.h"

#include "store/StyleBlock.h"

#include "common/Money.h"
#include "common/XmlEscape.h"
#include "jpkxml/XmlPtr.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <libxml/xpathInternals.h>
#include <libxslt/extensions.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <string>

namespace {

const QString kCommonStyle = QStringLiteral("common-style.xsl");

// --- exact decimal functions for the style sheets -------------------------

// Adds one text to acc; false when it is not a decimal number or the sum
// leaves the range of TMoney.
bool addText(TMoney &acc, const xmlChar *text) {
    // A null text is parsed as an empty string, so TMoney::parse alone decides what counts as a
    // number.
    const auto value = TMoney::parse(text ? reinterpret_cast<const char *>(text) : "");
    return value && acc.add(*value);
}

// Sum of one XPath value: every node of a node-set, or the value's text.
// An empty node-set adds nothing.
bool addObject(TMoney &acc, xmlXPathObjectPtr obj) {
    if (!obj)
        return false;
    // Stops at the first node that is not a number, so after a false result acc may hold a partial
    // sum and must be dropped.
    if (obj->type == XPATH_NODESET || obj->type == XPATH_XSLT_TREE) {
        if (!obj->nodesetval)
            return true;
        for (int i = 0; i < obj->nodesetval->nodeNr; ++i) {
            XmlCharPtr text(xmlXPathCastNodeToString(obj->nodesetval->nodeTab[i]));
            if (!addText(acc, text.get()))
                return false;
        }
        return true;
    }
    XmlCharPtr text(xmlXPathCastToString(obj));
    return addText(acc, text.get());
}

// A missing value becomes an empty string, so the page shows a blank and not a wrong amount. The
// new XPath object belongs to the context once it is pushed.
void pushResult(xmlXPathParserContextPtr ctxt, std::optional<TMoney> value) {
    const std::string text = value ? value->format(2) : std::string();
    valuePush(ctxt, xmlXPathNewCString(text.c_str()));
}

// Pops nargs arguments (the last one first) and sums them with signs.
std::optional<TMoney> popSum(xmlXPathParserContextPtr ctxt, int nargs, bool lastNegative) {
    // The XPath stack gives the last argument first, so i == nargs - 1 is the one to subtract. For
    // roznica(10.00, 3.50) the total goes 0 - 3.50 = -3.50, then + 10.00 = 6.50.
    bool ok = true;
    TMoney total;
    for (int i = nargs - 1; i >= 0; --i) {
        XmlXPathObjectPtr obj(valuePop(ctxt));
        TMoney part;
        // addObject stands before "&& ok" so that each argument is still popped and read after a
        // failure; leftover values would upset the stack of the calling expression.
        ok = addObject(part, obj.get()) && ok;
        if (!((lastNegative && i == nargs - 1) ? total.subtract(part) : total.add(part)))
            ok = false;
    }
    if (!ok)
        return std::nullopt;
    return total;
}

// Takes one or more arguments, each a node-set or a single value. One bad value in any of them
// makes the whole result empty.
void xpathSuma(xmlXPathParserContextPtr ctxt, int nargs) {
    if (nargs < 1) {
        xmlXPathSetArityError(ctxt);
        return;
    }
    pushResult(ctxt, popSum(ctxt, nargs, false));
}

void xpathRoznica(xmlXPathParserContextPtr ctxt, int nargs) {
    // Exactly two arguments, since only the last one is subtracted.
    if (nargs != 2) {
        xmlXPathSetArityError(ctxt);
        return;
    }
    pushResult(ctxt, popSum(ctxt, nargs, true));
}

// tal:sumy(nodes): one element K_nn per K_ field found among the children
// and grandchildren of the nodes (the rows of a file, or the totals of a
// summary document), holding the exact sum of that field; empty text when
// some value is not a number. One pass over the document in place of one
// XPath walk per field.
void xpathSumy(xmlXPathParserContextPtr ctxt, int nargs) {
    if (nargs != 1) {
        xmlXPathSetArityError(ctxt);
        return;
    }
    // The popped argument is owned here and freed on every return path. The nodes it points to
    // belong to their own document.
    XmlXPathObjectPtr arg(valuePop(ctxt));
    xsltTransformContextPtr tctxt = xsltXPathGetTransformContext(ctxt);
    if (!arg || (arg->type != XPATH_NODESET && arg->type != XPATH_XSLT_TREE) || !tctxt) {
        xmlXPathSetTypeError(ctxt);
        return;
    }
    // Once ok is false it stays false for that field, while the other fields go on being summed.
    struct Total {
        TMoney sum;
        bool ok = true;
    };
    // Ordered by field number, so the elements come in the registers' order.
    std::map<std::pair<int, std::string>, Total> totals;
    // Returns true when the node was a K_ element, which tells the loop below not to look inside
    // it.
    auto take = [&](xmlNodePtr field) {
        const char *name = reinterpret_cast<const char *>(field->name);
        if (field->type != XML_ELEMENT_NODE || std::strncmp(name, "K_", 2) != 0)
            return false;
        // The number comes first in the key, so K_9 precedes K_10, which plain text order would
        // reverse. The name is in the key too, so K_1 and K_01 stay separate. The entry is created
        // before the value is parsed, so a field with a bad value still gets its element.
        Total &t = totals[{std::atoi(name + 2), std::string(name)}];
        XmlCharPtr text(xmlNodeGetContent(field));
        if (t.ok)
            t.ok = addText(t.sum, text.get());
        return true;
    };
    if (arg->nodesetval) {
        for (int i = 0; i < arg->nodesetval->nodeNr; ++i) {
            // Covers both shapes of input: if a node is a row, its children are the K_ fields; if
            // it is the parent of rows, a child that is no K_ field is opened one level further.
            // Deeper fields are not seen.
            for (xmlNodePtr child = arg->nodesetval->nodeTab[i]->children; child; child = child->next) {
                if (child->type != XML_ELEMENT_NODE || take(child))
                    continue;
                for (xmlNodePtr field = child->children; field; field = field->next)
                    take(field);
            }
        }
    }
    // A node-set only points at its nodes, so the new elements need a document that outlives this
    // function. The transform context creates it as a result tree fragment.
    xmlDocPtr container = xsltCreateRVT(tctxt);
    if (!container) {
        xmlXPathSetError(ctxt, XPATH_MEMORY_ERROR);
        return;
    }
    // Registering hands the fragment to libxslt, which frees it when it goes out of scope; without
    // this nobody would own it.
    xsltRegisterLocalRVT(tctxt, container);
    xmlXPathObjectPtr result = xmlXPathNewNodeSet(nullptr);
    for (const auto &[key, total] : totals) {
        const std::string text = total.ok ? total.sum.format(2) : std::string();
        // The elements have no namespace, so a style sheet addresses them by the bare name, such
        // as K_10. The raw variant takes the text literally, without reading entity references in
        // it.
        xmlNodePtr node =
            xmlNewDocRawNode(container, nullptr, reinterpret_cast<const xmlChar *>(key.second.c_str()),
                             reinterpret_cast<const xmlChar *>(text.c_str()));
        xmlAddChild(reinterpret_cast<xmlNodePtr>(container), node);
        // The variant without a duplicate check is enough, because each node was created just
        // above.
        xmlXPathNodeSetAddUnique(result->nodesetval, node);
    }
    valuePush(ctxt, result);
}

void registerExtensions() {
    // The libxslt module table is shared by the whole process, while the constructor runs for
    // every object, possibly on several threads. The flag keeps the registration to a single run.
    static std::once_flag once;
    std::call_once(once, [] {
        const auto *ns = reinterpret_cast<const xmlChar *>(TXmlTransormer::ExtensionNs);
        xsltRegisterExtModuleFunction(reinterpret_cast<const xmlChar *>("suma"), ns, xpathSuma);
        xsltRegisterExtModuleFunction(reinterpret_cast<const xmlChar *>("roznica"), ns, xpathRoznica);
        xsltRegisterExtModuleFunction(reinterpret_cast<const xmlChar *>("sumy"), ns, xpathSumy);
    });
}

// XmlEscape works on bytes, so the text goes through UTF-8 and back, which keeps Polish letters
// whole.
QString escapeText(const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    return QString::fromStdString(XmlEscape::escaped(std::string_view(utf8.constData(), size_t(utf8.size())),
                                                     XmlEscape::Context::Text));
}

QString folderOf(const QString &path) {
    // An empty path has to stay empty: ensureStyle takes that as the sign to try its next folder.
    // A path that is not an existing directory is treated as a file and gives its parent folder.
    if (path.isEmpty())
        return QString();
    const QFileInfo info(path);
    return info.isDir() ? info.absoluteFilePath() : info.absolutePath();
}

// "Niepoprawny Plik JPK" and, on a second line, which file and why.
QString notJpk(const QString &xmlFile, const TXmlDocument &xml) {
    // A missing file overrides the parser's message, giving for example "a.xml: plik nie istnieje"
    // on the second line. With no reason known, only the file name is shown.
    QString why = xml.parseError().failed() ? xml.parseError().positionMessage() : QString();
    if (!QFileInfo::exists(xmlFile))
        why = QStringLiteral("plik nie istnieje");
    return QStringLiteral("Niepoprawny Plik JPK\n%1%2")
        .arg(QFileInfo(xmlFile).fileName(), why.isEmpty() ? QString() : QStringLiteral(": ") + why);
}

// Gives the memory back to the system before a large file is read.
void trimWorkingSet() {
    // A glibc call; the argument 0 asks it to keep no spare room at the top of the heap.
    malloc_trim(0);
}

} // namespace

TXmlTransormer::TXmlTransormer(const QString &pathXSL) : sPathXSL(pathXSL) {
    registerExtensions();
}

TXmlTransormer::~TXmlTransormer() = default;

// An exact match wins; otherwise the same folder is searched ignoring case, as file names on Linux
// are case-sensitive. With no match the path comes back unchanged, so the caller must still check
// that the file exists.
QString TXmlTransormer::FindStyleSheet(const QString &path) {
    const QFileInfo info(path);
    if (info.exists())
        return path;
    const QDir dir = info.absoluteDir();
    const QString wanted = info.fileName();
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    }
    return path;
}

// The argument may be a folder or a file inside it. A missing or unreadable style file gives an
// empty string, and the pages are then built without a style block.
QString TXmlTransormer::ReadCommonStyle(const QString &folder) {
    if (folder.isEmpty())
        return QString();
    QFile f(FindStyleSheet(QDir(folderOf(folder)).filePath(kCommonStyle)));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return ExtractStyleBlock(QString::fromUtf8(f.readAll()));
}

// The first style found is kept for the life of the object, even if later sheets come from another
// folder. While Style is empty, each call tries again.
void TXmlTransormer::ensureStyle(const QString &path) {
    if (!Style.isEmpty())
        return;
    // The order is the folder of the given path, then that of the last sheet requested, then the
    // one given to the constructor.
    QString folder = folderOf(path);
    if (folder.isEmpty())
        folder = lastFolder_;
    if (folder.isEmpty())
        folder = sPathXSL;
    Style = ReadCommonStyle(folder);
}

// A null result means failure, with the reason left in loadError_ until the next call clears it.
// The folder is remembered even when the sheet is missing, so an error page made afterwards can
// look there for its style.
std::unique_ptr<TXslStylesheet> TXmlTransormer::GetXSLDocument(const QString &xslFile) {
    loadError_.clear();
    const QString path = FindStyleSheet(xslFile);
    lastFolder_ = folderOf(path);
    if (!QFileInfo::exists(path)) {
        loadError_ = QStringLiteral("Nie znaleziono arkusza stylów \"%1\"").arg(xslFile);
        return nullptr;
    }
    auto sheet = std::make_unique<TXslStylesheet>();
    if (!sheet->load(path)) {
        loadError_ =
            QStringLiteral("Nie można wczytać arkusza stylów \"%1\": %2").arg(path, sheet->errorText());
        return nullptr;
    }
    return sheet;
}

QString TXmlTransormer::transformWith(const TXmlDocument &xml, TXslStylesheet &xsl) {
    try {
        const QByteArray out = xsl.transform(xml);
        // Only a null array means failure; an output that is empty but not null is returned as an
        // empty page.
        if (out.isNull()) {
            const QString why = xsl.errorText().trimmed();
            return ErrorPage(why.isEmpty() ? QStringLiteral("Przekształcenie XSLT nie powiodło się") : why);
        }
        // libxslt ends an HTML page with a line break; after </html> the
        // viewer would add it to the last line of the page.
        QString html = QString::fromUtf8(out);
        while (!html.isEmpty() && html.back().isSpace())
            html.chop(1);
        return html;
    } catch (const std::bad_alloc &) {
        // This handler must precede the one for std::exception, which is its base class and would
        // otherwise catch it.
        return ErrorPage(LowMemoryMessage());
    } catch (const std::exception &e) {
        return ErrorPage(QString::fromLocal8Bit(e.what()));
    }
}

// Form 1.
QString TXmlTransormer::TransformXMLToHTML(const QString &xmlFile, const QString &xslFile) {
    trimWorkingSet();
    // The style is fetched before the XML is loaded, so that the error page for a bad file is
    // styled as well.
    ensureStyle(FindStyleSheet(xslFile));
    TXmlDocument xml;
    if (!xml.load(xmlFile))
        return ErrorPage(notJpk(xmlFile, xml));
    return TransformXMLToHTML(xml, xslFile);
}

// Form 2.
QString TXmlTransormer::TransformXMLToHTML(const QString &xmlFile, const QStringList &xslFiles) {
    trimWorkingSet();
    if (!xslFiles.isEmpty())
        ensureStyle(FindStyleSheet(xslFiles.first()));
    TXmlDocument xml;
    if (!xml.load(xmlFile))
        return ErrorPage(notJpk(xmlFile, xml));
    return TransformXMLToHTML(xml, xslFiles);
}

// Form 3.
QString TXmlTransormer::TransformXMLToHTML(const TXmlDocument &xml, const QString &xslFile) {
    ensureStyle(FindStyleSheet(xslFile));
    if (xml.isNull())
        return ErrorPage(QStringLiteral("Niepoprawny Plik JPK"));
    std::unique_ptr<TXslStylesheet> xsl;
    // Loading a sheet happens outside transformWith and its handlers, so exhausted memory is
    // caught here separately.
    try {
        xsl = GetXSLDocument(xslFile);
    } catch (const std::bad_alloc &) {
        return ErrorPage(LowMemoryMessage());
    }
    if (!xsl)
        return ErrorPage(loadError_);
    return transformWith(xml, *xsl);
}

// Form 4.
QString TXmlTransormer::TransformXMLToHTML(const TXmlDocument &xml, const QStringList &xslFiles) {
    if (!xslFiles.isEmpty())
        ensureStyle(FindStyleSheet(xslFiles.first()));
    // A single sheet gives its own page unchanged, without the wrapping block used for several
    // parts.
    if (xslFiles.size() == 1)
        return TransformXMLToHTML(xml, xslFiles.first());
    // One page for a document that is not there, not one per part.
    if (xml.isNull())
        return ErrorPage(QStringLiteral("Niepoprawny Plik JPK"));

    // The opening div is closed after the third part; a fourth or later part therefore stands
    // outside the block.
    QString body = QStringLiteral("<p><br/> </p><div class=\"tlo-VAT-7\">");
    int part = 0;
    for (const QString &xslFile : xslFiles) {
        // Each part is rendered as a complete page and only its body is kept. A failed part adds
        // the body of its error page, and the other parts are still rendered.
        body += ExtractBody(TransformXMLToHTML(xml, xslFile));
        ++part;
        if (part == 2)
            body += QStringLiteral("<p><br/></p>");
        else if (part == 3)
            body += QStringLiteral("</div>");
    }
    // Fewer than three parts would leave the block open.
    if (part < 3)
        body += QStringLiteral("</div>");
    // The comparison is case-sensitive: it matches the word inside LowMemoryMessage but not the
    // capitalised label "Błąd" of ErrorPage. A match anywhere replaces all the parts with one
    // low-memory page.
    if (body.contains(QStringLiteral("błąd")))
        body = ExtractBody(ErrorPage(LowMemoryMessage()));

    return QStringLiteral("<html>") +
           QStringLiteral("<head><meta http-equiv=\"Content-Type\" content=\"text/html\">") + Style +
           QStringLiteral("</head>") + QStringLiteral("<body>") + body + QStringLiteral("</body>") +
           QStringLiteral("</html>");
}

// Form 5.
QString TXmlTransormer::TransformXMLToHTML(const TXmlDocument &xml, TXslStylesheet &xsl) {
    // There is no sheet path here, so the style comes from the last sheet's folder or the
    // constructor's.
    ensureStyle();
    if (xml.isNull())
        return ErrorPage(QStringLiteral("Niepoprawny Plik JPK"));
    if (xsl.isNull())
        return ErrorPage(xsl.errorText().isEmpty() ? QStringLiteral("Brak arkusza stylów") : xsl.errorText());
    return transformWith(xml, xsl);
}

// Lets a caller pass on the result of GetXSLDocument without testing it: null gives a page with
// the reason stored in loadError_.
QString TXmlTransormer::TransformXMLToHTML(const TXmlDocument &xml, TXslStylesheet *xsl) {
    if (!xsl) {
        ensureStyle();
        return ErrorPage(loadError_.isEmpty() ? QStringLiteral("Brak arkusza stylów") : loadError_);
    }
    return TransformXMLToHTML(xml, *xsl);
}

// Only a body tag without attributes is found, in either letter case; if either tag is missing the
// result is empty. In "<html><body>abc</body></html>" start is 6 and end is 15, so 15 - 6 - 6 = 3
// characters are taken from position 12.
QString TXmlTransormer::ExtractBody(const QString &html) {
    const QString open = QStringLiteral("<body>");
    const int start = html.indexOf(open, 0, Qt::CaseInsensitive);
    if (start < 0)
        return QString();
    const int end = html.indexOf(QStringLiteral("</body>"), start + open.size(), Qt::CaseInsensitive);
    if (end < 0)
        return QString();
    return html.mid(start + open.size(), end - start - open.size());
}

// Both arguments go in as markup without escaping, so plain text must be escaped beforehand.
QString TXmlTransormer::WrapPage(const QString &style, const QString &body) {
    return QStringLiteral(
               "<html><head><META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">") +
           style + QStringLiteral("</head><body>") + body + QStringLiteral("</body></html>");
}

const QString &TXmlTransormer::LowMemoryMessage() {
    static const QString text =
        QStringLiteral("Wystąpił błąd ktytyczny systemu: \"Zbyt mało pamięci dla potrzeb aplikacji\" "
                       "Zaleca się zamknięcie i powtórne otwarcie programu: \"Taliron\"");
    return text;
}

// libxml2 and libxslt name exhausted memory in these words; "magazyn" is the
// Polish system text for exhausted storage.
bool TXmlTransormer::IsLowMemoryMessage(const QString &message) {
    static const char *const marks[] = {"out of memory", "memory allocation failed", "malloc failed",
                                        "magazyn"};
    // A mark may stand anywhere in the message, in either letter case.
    for (const char *mark : marks) {
        if (message.contains(QLatin1String(mark), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString TXmlTransormer::ErrorPage(const QString &message) {
    ensureStyle();
    // The various library wordings for exhausted memory are replaced by one text for the user;
    // other messages are shown as they came.
    const QString m = IsLowMemoryMessage(message) ? LowMemoryMessage() : message;
    const QString crlf = QStringLiteral("\r\n");
    const QStringList pieces = {
        QStringLiteral("<html>"),
        QStringLiteral("<head>"),
        QStringLiteral("<META http-equiv=\"Content-Type\" content=\"text/html\">"),
        Style,
        QStringLiteral("</head>"),
        QStringLiteral("<body>"),
        QStringLiteral("<p><br></p>"),
        QStringLiteral("<div class=\"tlo-naglowek\">"),
        QStringLiteral("<div class=\"normalna2\">"),
        QStringLiteral("<div class=\" tytul-sekcja-blok1 tytul-sekcja-blok-text\" "
                       "style=\"text-align:center\">Tworzenie podglądu nie powiodło się</div>"),
        QStringLiteral("<table class=\"normalna\">"),
        QStringLiteral("<tbody>"),
        QStringLiteral("<tr>"),
        QStringLiteral("<td class=\"opis-pozycji2\">Błąd</td>"),
        QStringLiteral("<td class=\"pozycja\">"),
    };
    // In the message, escaping comes before the line breaks are replaced, or the <br> tags would
    // be escaped too. The CR LF pair is replaced before the lone LF, so that a pair gives one
    // break and leaves no stray CR.
    QString page;
    for (const QString &piece : pieces)
        page += piece + crlf;
    // The message sits directly inside its block, with no line breaks around.
    page += QStringLiteral("<div class=\"wartosc-pozycji-text\">") +
            escapeText(m)
                .replace(crlf, QStringLiteral("<br>"))
                .replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
            QStringLiteral("</div>") + crlf;
    // Closes the elements in the reverse order of their opening in pieces; a change to one list
    // needs the matching change in the other.
    const QStringList closing = {QStringLiteral("</td>"),    QStringLiteral("</tr>"),
                                 QStringLiteral("</tbody>"), QStringLiteral("</table>"),
                                 QStringLiteral("</div>"),   QStringLiteral("</div>"),
                                 QStringLiteral("</body>")};
    for (const QString &piece : closing)
        page += piece + crlf;
    page += QStringLiteral("</html>");
    return page;
}
