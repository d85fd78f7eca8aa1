/*
 * Streams a JPK file with the libxml2 reader and builds a small document from it, holding the
 * root, header, subject, controls and, depending on the requested mode, the sale rows, the
 * purchase rows or one row of sums per kind. The reader never loads the whole file as a tree: only
 * needed children of the root are expanded, copied or summed, then skipped as whole subtrees.
 * Column sums collected on the way feed the form's formulas, which supply the tax for a control
 * element the file lacks. A separate pass with the same reader loop just counts rows.
 */
#include "merge/JpkExtract.h"

#include "forms/FormRegistry.h"
#include "forms/Formula.h"
#include "jpkxml/XmlChars.h"
#include "jpkxml/XmlParseError.h"
#include "jpkxml/XmlPtr.h"
#include "jpkxml/XmlStream.h"

#include <QFileInfo>

#include <libxml/tree.h>
#include <libxml/xmlreader.h>

#include <cstring>
#include <string_view>

namespace {
constexpr long kProgressEvery = 4096; // reader nodes between progress calls

using XmlChars::view;

const xmlChar *u(const char *s) {
    return reinterpret_cast<const xmlChar *>(s);
}

// "K_19" -> 19; anything else -> -1.
int amountNumber(std::string_view name) {
    // At least one digit must follow the prefix, so "K_" alone gives -1.
    if (name.size() < 3 || name[0] != 'K' || name[1] != '_')
        return -1;
    int n = 0;
    for (size_t i = 2; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return -1;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

// Adds one row's K_ children to the running sums. Only direct child elements count, and text that
// doesn't parse as an amount is left out of the sum without failing the row.
void addAmounts(xmlNodePtr row, std::map<int, TMoney> &totals) {
    for (xmlNodePtr c = row->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        const int n = amountNumber(view(c->name));
        if (n < 0)
            continue;
        // xmlNodeGetContent returns an allocated copy, which the smart pointer frees on each turn.
        XmlCharPtr text(xmlNodeGetContent(c));
        if (const auto m = TMoney::parse(view(text.get())))
            totals[n] += *m;
    }
}

// A control total by the formula of the file's form.
TMoney controlOf(const TFormDescription::Control &control, const std::map<int, TMoney> &totals) {
    return TFormula::parse(control.formula).evaluate([&](const QString &name) {
        // A name without the K_ prefix becomes -1, a key addAmounts never stores, so it evaluates
        // to an empty TMoney, just like a column that no row had.
        const int n = name.startsWith(QLatin1String("K_")) ? name.mid(2).toInt() : -1;
        const auto it = totals.find(n);
        return it == totals.end() ? TMoney() : it->second;
    });
}

// The new node belongs to no parent yet; the caller must link it into the tree for the document to
// free it.
xmlNodePtr newElement(xmlDocPtr doc, xmlNsPtr ns, const char *name, const std::string &text = {}) {
    xmlNodePtr n = xmlNewDocNode(doc, ns, u(name), nullptr);
    if (!text.empty())
        xmlNodeAddContent(n, u(text.c_str()));
    return n;
}

// One row holding the totals, and the control element when the file had none.
void placeTotals(xmlDocPtr doc, xmlNodePtr root, xmlNodePtr ctrl, const char *rowName, int count,
                 const std::map<int, TMoney> &totals, bool withRow, const char *ctrlName,
                 const char *countName, const char *taxName, const TMoney &tax) {
    // Without rows of this kind, neither a sums row nor a missing control is added.
    if (count == 0)
        return;
    // A control built here also gives the sums row below its anchor. Its count is the number of
    // rows in the file, not in the output: three rows with K_19 of 100, 250 and 50 give a count of
    // 3 beside a single row with K_19 of 400.
    if (!ctrl) {
        ctrl = newElement(doc, root->ns, ctrlName);
        xmlAddChild(ctrl, newElement(doc, root->ns, countName, std::to_string(count)));
        xmlAddChild(ctrl, newElement(doc, root->ns, taxName, tax.format(2)));
        xmlAddChild(root, ctrl);
    }
    if (!withRow)
        return;
    xmlNodePtr row = newElement(doc, root->ns, rowName);
    // The map is ordered by number, so the columns come out ascending, K_9 before K_10.
    for (const auto &[k, v] : totals)
        xmlAddChild(row, newElement(doc, root->ns, ("K_" + std::to_string(k)).c_str(), v.format(2)));
    xmlAddPrevSibling(ctrl, row);
}
} // namespace

bool TJpkExtract::build(const QString &file, TXmlDocument &doc, What what, Result *result, QString *error,
                        const Progress &progress) {
    const bool totals = what == What::Totals;
    // The sums also stand in for a control element the file lacks.
    const bool sums = what != What::Header;
    Result local;
    Result &res = result ? *result : local;
    // A result object used before must start from zero, because counts and sums are only ever
    // added to.
    res = Result();
    // Set up before the reader is opened, so that errors from opening and from parsing both reach
    // fail().
    TXmlErrorScope errors;
    XmlTextReaderPtr reader(TXmlStream::openReader(file));
    const qint64 total = QFileInfo(file).size();
    auto fail = [&]() {
        if (error) {
            const TXmlParseError &pe = errors.parseError();
            *error = pe.failed() ? pe.positionMessage()
                                 : QStringLiteral("Nie można odczytać pliku \"%1\"").arg(file);
        }
        // Replacing the document drops the partly built tree, so out, root and the control
        // pointers must not be used after fail().
        doc = TXmlDocument();
        return false;
    };
    if (!reader)
        return fail();
    xmlTextReaderPtr r = reader.get();

    xmlDocPtr out = nullptr;
    xmlNodePtr root = nullptr;
    xmlNodePtr saleCtrl = nullptr, purchaseCtrl = nullptr;
    QString rootNs;
    bool haveHeader = false, haveSubject = false;
    long nodes = 0;
    int ret = xmlTextReaderRead(r);
    while (ret == 1) {
        // Nodes are counted only when a callback is given, and a row passed over by
        // xmlTextReaderNext counts once however many columns it has.
        if (progress && (++nodes % kProgressEvery) == 0)
            progress(xmlTextReaderByteConsumed(r), total);
        if (xmlTextReaderNodeType(r) != XML_READER_TYPE_ELEMENT) {
            ret = xmlTextReaderRead(r);
            continue;
        }
        const int depth = xmlTextReaderDepth(r);
        const std::string_view name = view(xmlTextReaderConstLocalName(r));
        if (depth == 0) {
            rootNs = QString::fromUtf8(reinterpret_cast<const char *>(
                xmlTextReaderConstNamespaceUri(r) ? xmlTextReaderConstNamespaceUri(r) : u("")));
            root = doc.createRoot(QString::fromUtf8(name.data(), qsizetype(name.size())), rootNs);
            out = doc.get();
            while (xmlTextReaderMoveToNextAttribute(r) == 1) {
                const std::string_view an = view(xmlTextReaderConstLocalName(r));
                if (xmlTextReaderIsNamespaceDecl(r) == 1) {
                    if (an != "xmlns") // the default namespace is the root's own
                        xmlNewNs(root, xmlTextReaderConstValue(r), xmlTextReaderConstLocalName(r));
                } else {
                    // The qualified name lets libxml2 match a prefix to the declarations already
                    // put on the root; the reader visits those before the ordinary attributes.
                    xmlSetProp(root, xmlTextReaderConstName(r), xmlTextReaderConstValue(r));
                }
            }
            xmlTextReaderMoveToElement(r);
            // Read steps into the root's children; Next here would skip the entire content.
            ret = xmlTextReaderRead(r);
            continue;
        }
        if (depth != 1 || !root) {
            ret = xmlTextReaderRead(r);
            continue;
        }
        const bool sale = name == "SprzedazWiersz";
        const bool purchase = name == "ZakupWiersz";
        bool copy = false;
        // Only the first header, subject and control of each kind are copied; a repeated one
        // matches no branch and is dropped.
        if (name == "Naglowek" && !haveHeader)
            copy = haveHeader = true;
        else if (name == "Podmiot1" && !haveSubject)
            copy = haveSubject = true;
        else if ((name == "SprzedazCtrl" && !saleCtrl) || (name == "ZakupCtrl" && !purchaseCtrl))
            copy = true;
        else if (sale)
            copy = what == What::SaleRows;
        else if (purchase)
            copy = what == What::PurchaseRows;
        if (sale)
            ++res.saleCount;
        if (purchase)
            ++res.purchaseCount;
        // Rows needed for neither output nor sums are counted without building their subtree.
        if (copy || ((sale || purchase) && sums)) {
            // The expanded node stays owned by the reader and is valid only until it moves on,
            // hence the deep copy into the output document below.
            xmlNodePtr node = xmlTextReaderExpand(r);
            if (!node)
                return fail();
            if (sums && (sale || purchase))
                addAmounts(node, sale ? res.saleTotals : res.purchaseTotals);
            if (copy) {
                xmlNodePtr dup = xmlDocCopyNode(node, out, 1);
                xmlAddChild(root, dup);
                if (name == "SprzedazCtrl")
                    saleCtrl = dup;
                else if (name == "ZakupCtrl")
                    purchaseCtrl = dup;
            }
        }
        if (what == What::Header && haveHeader && haveSubject)
            break;
        ret = xmlTextReaderNext(r);
    }
    // Leaving the loop early keeps ret at 1, which would otherwise look like a failure; a full
    // read ends with 0 and a parse error with -1.
    const bool stoppedEarly = what == What::Header && haveHeader && haveSubject;
    if ((ret != 0 && !stoppedEarly) || !root || errors.parseError().failed())
        return fail();
    // The declarations the copies brought along fold into the root's.
    xmlReconciliateNs(out, root);

    if (what == What::Header) {
        // Reading may have stopped before the rows, so a partial count is not passed on.
        res.saleCount = res.purchaseCount = 0;
        if (progress)
            progress(total, total);
        return true;
    }
    const auto &st = res.saleTotals;
    const auto &pt = res.purchaseTotals;
    // The formulas of the file's form; a namespace no form has reads as JPK_VAT(3).
    const TFormDescription *form = TFormRegistry::byNamespace(rootNs);
    if (!form)
        form = TFormRegistry::find(QStringLiteral("JPK_VAT"), QStringLiteral("3"));
    // The row of sums is written only in Totals mode; in the row modes this call can only add a
    // missing control.
    placeTotals(out, root, saleCtrl, "SprzedazWiersz", res.saleCount, st, totals, "SprzedazCtrl",
                "LiczbaWierszySprzedazy", "PodatekNalezny", controlOf(form->sale, st));
    placeTotals(out, root, purchaseCtrl, "ZakupWiersz", res.purchaseCount, pt, totals, "ZakupCtrl",
                "LiczbaWierszyZakupow", "PodatekNaliczony", controlOf(form->purchase, pt));
    if (progress)
        progress(total, total);
    return true;
}

// Counts both kinds of rows without building any output; either pointer may be null.
bool TJpkExtract::countRows(const QString &file, int *saleCount, int *purchaseCount,
                            const Progress &progress) {
    TXmlErrorScope errors;
    XmlTextReaderPtr reader(TXmlStream::openReader(file));
    const qint64 total = QFileInfo(file).size();
    int s = 0, p = 0;
    bool ok = false;
    if (reader) {
        xmlTextReaderPtr r = reader.get();
        long nodes = 0;
        int ret = xmlTextReaderRead(r);
        while (ret == 1) {
            if (progress && (++nodes % kProgressEvery) == 0)
                progress(xmlTextReaderByteConsumed(r), total);
            if (xmlTextReaderNodeType(r) == XML_READER_TYPE_ELEMENT && xmlTextReaderDepth(r) == 1) {
                const std::string_view name = view(xmlTextReaderConstLocalName(r));
                if (name == "SprzedazWiersz")
                    ++s;
                else if (name == "ZakupWiersz")
                    ++p;
                // Next jumps over the row's columns to the following sibling, while Read below is
                // what descends from the root to its children.
                ret = xmlTextReaderNext(r);
                continue;
            }
            ret = xmlTextReaderRead(r);
        }
        // The counts hold only if the file was read to its end without an error; otherwise both
        // are reported as 0, even if rows were already seen.
        ok = ret == 0 && !errors.parseError().failed();
    }
    if (saleCount)
        *saleCount = ok ? s : 0;
    if (purchaseCount)
        *purchaseCount = ok ? p : 0;
    return ok;
}
