/*
 * Reads the XSD files in a folder into Decl trees, generates JPK documents with field values at
 * the edges of what those trees permit, stores each document and compares the rebuilt file with
 * it. Schemas resolves types, value turns a Decl's limits into one text, and Writer with document
 * or documentV7 lays the texts out as XML. The first test compares line by line, so the generated
 * text must match the rebuild's layout exactly. The second compares through contentOf, which
 * ignores layout, and also validates the result against schemas.
 */
#include "DocumentsTestSupport.h"

#include "documents/AddDoc.h"
#include "documents/DocumentError.h"
#include "documents/XmlUnLoaderDBToDOM.h"
#include "forms/FormRegistry.h"
#include "jpkxml/JpkVariant.h"
#include "jpkxml/XmlValidator.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <functional>
#include <tuple>

#include <libxml/tree.h>

#include <optional>
#include <vector>

using namespace doctest;

// Every value the JPK_VAT schemas allow is stored and rebuilt byte for byte.
// The table of values comes from the schemas themselves: for every field of
// every variant the longest and the shortest text, the largest and the
// smallest amount and number, dates and times at the edges of their ranges.
namespace {

const QString kXs = QStringLiteral("http://www.w3.org/2001/XMLSchema");

// Compares by namespace, not by prefix, so it does not matter whether a schema file writes xs:,
// xsd: or no prefix at all. Text and comment nodes, and a null node, give false.
bool isXs(const xmlNode *n, const char *local) {
    return n && n->type == XML_ELEMENT_NODE && n->ns &&
           QString::fromUtf8(reinterpret_cast<const char *>(n->ns->href)) == kXs &&
           xmlStrEqual(n->name, BAD_CAST local);
}

QString attr(const xmlNode *n, const char *name) {
    return TXmlDocument::attribute(n, QString::fromLatin1(name));
}

// What a simple type allows, gathered along its chain of restrictions (the
// most derived facet first).
struct Limits {
    QString base; // the built-in type reached
    // Each named type passed through, from the most derived to the last before the built-in one.
    // value() looks here for types whose patterns it cannot work out from facets.
    QStringList names;
    // An empty optional means that no type in the chain sets the facet, which differs from a facet
    // set to 0.
    std::optional<int> maxLength, minLength, length, totalDigits, fractionDigits;
    // Bounds stay as text because the same fields serve numbers, dates and times; value() returns
    // them unchanged.
    QString minInclusive, maxInclusive, minExclusive;
    QStringList enumeration;
    bool pattern = false;
    bool union_ = false;
};

// One element as documents of the variant hold it.
struct Decl {
    QString name;
    // Target namespace of the schema file that declares the element; it decides whether Writer
    // adds the etd: prefix.
    QString ns;
    bool optional = false;
    bool simple = true;
    // A choice is a nameless Decl standing in its parent's list, and Writer puts one of its
    // children in its place.
    bool choice = false; // children are the alternatives
    Limits limits;
    QString fixed;
    QList<QPair<QString, QString>> fixedAttributes;
    std::vector<Decl> children;
    // Looks at direct children only, so an alternative inside a choice is not found. The pointer
    // refers into the children vector and lasts only while this Decl stays alive and unchanged.
    const Decl *child(const char *n) const {
        for (const Decl &d : children)
            if (d.name == QLatin1String(n))
                return &d;
        return nullptr;
    }
};

class Schemas {
public:
    // The folder must end in a slash, since file names are appended to it directly. A file that
    // fails to load is reported as a test failure.
    explicit Schemas(const QString &folder) {
        for (const QString &f : QDir(folder).entryList({"*.xsd"}, QDir::Files)) {
            auto doc = std::make_unique<TXmlDocument>();
            EXPECT_TRUE(doc->load(folder + f)) << f.toStdString();
            const xmlNode *root = doc->documentElement();
            const QString tns = attr(root, "targetNamespace");
            for (xmlNode *n = root->children; n; n = n->next)
                if (isXs(n, "simpleType") || isXs(n, "complexType") || isXs(n, "element"))
                    globals_.insert(tns + QLatin1Char('#') + attr(n, "name"), n);
            // Keyed by the libxml2 document, which each node can reach through its doc pointer, so
            // tnsOf needs nothing but a node.
            tns_.insert(doc->get(), tns);
            docs_.push_back(std::move(doc));
        }
    }

    // Gives null for a name that no loaded schema declares globally; callers that can meet this
    // check for it.
    const xmlNode *global(const QString &ns, const QString &name) const {
        return globals_.value(ns + QLatin1Char('#') + name);
    }

    // The namespace must belong to a loaded schema with a global JPK element, because element()
    // reads the node without testing it.
    Decl root(const QString &ns) const { return element(global(ns, "JPK"), false); }

private:
    QString tnsOf(const xmlNode *n) const { return tns_.value(n->doc); }
    // Splits a reference such as "etd:TNrNIP" into the namespace bound to etd and the name TNrNIP.
    // The prefix is looked up from the node itself, as each schema file may bind prefixes
    // differently. Without a colon the index is -1, so mid(0) keeps the whole text and a null
    // prefix asks for the default namespace.
    std::pair<QString, QString> qname(const xmlNode *n, const QString &text) const {
        const int colon = text.indexOf(QLatin1Char(':'));
        const QByteArray prefix = colon < 0 ? QByteArray() : text.left(colon).toUtf8();
        xmlNsPtr ns =
            xmlSearchNs(n->doc, const_cast<xmlNode *>(n),
                        colon < 0 ? nullptr : reinterpret_cast<const xmlChar *>(prefix.constData()));
        return {ns ? QString::fromUtf8(reinterpret_cast<const char *>(ns->href)) : QString(),
                text.mid(colon + 1)};
    }

    // Adds one type's facets to l and then follows its base through resolve(), which calls back
    // here until a built-in type is reached. Since the derived type is visited first, values
    // already present must not be overwritten.
    void restrict(Limits &l, const xmlNode *simpleType) const {
        for (const xmlNode *c = simpleType->children; c; c = c->next) {
            if (isXs(c, "union")) {
                l.union_ = true;
                // A union has no single base to follow, so base stays as it was.
                return;
            }
            if (!isXs(c, "restriction"))
                continue;
            // Decided once before the loop, so that all values of this level are gathered. Testing
            // the list at each value would stop after the first one, and not testing at all would
            // mix in the wider list of a base type.
            bool enums = l.enumeration.isEmpty();
            for (const xmlNode *f = c->children; f; f = f->next) {
                const QString v = attr(f, "value");
                // Keeps the first value met: if a derived type sets maxLength 100 and its base
                // 240, the slot stays at 100.
                auto take = [&](std::optional<int> &slot) {
                    if (!slot)
                        slot = v.toInt();
                };
                if (isXs(f, "maxLength"))
                    take(l.maxLength);
                else if (isXs(f, "minLength"))
                    take(l.minLength);
                else if (isXs(f, "length"))
                    take(l.length);
                else if (isXs(f, "totalDigits"))
                    take(l.totalDigits);
                else if (isXs(f, "fractionDigits"))
                    take(l.fractionDigits);
                else if (isXs(f, "minInclusive") && l.minInclusive.isEmpty())
                    l.minInclusive = v;
                else if (isXs(f, "maxInclusive") && l.maxInclusive.isEmpty())
                    l.maxInclusive = v;
                else if (isXs(f, "minExclusive") && l.minExclusive.isEmpty())
                    l.minExclusive = v;
                else if (isXs(f, "enumeration") && enums)
                    l.enumeration << v;
                else if (isXs(f, "pattern"))
                    l.pattern = true;
            }
            // A restriction may hold its base type inline instead of naming it in the base
            // attribute; both forms are followed, after this level's own facets.
            for (const xmlNode *f = c->children; f; f = f->next)
                if (isXs(f, "simpleType"))
                    restrict(l, f);
            if (!attr(c, "base").isEmpty())
                resolve(l, c, attr(c, "base"));
        }
    }
    // The node at is needed only for the prefixes in scope there. A built-in type ends the chain;
    // an unknown name is reported and leaves base empty, unless it was set before.
    void resolve(Limits &l, const xmlNode *at, const QString &type) const {
        const auto [ns, name] = qname(at, type);
        if (ns == kXs) {
            l.base = name;
            return;
        }
        l.names << name;
        const xmlNode *t = global(ns, name);
        EXPECT_TRUE(t) << type.toStdString();
        if (t)
            restrict(l, t);
    }

    // Collects children and attributes of a complex type into d, adding to what is already there.
    // This lets an extension run it for the base type first and then append its own part.
    void content(Decl &d, const xmlNode *complexType) const {
        d.simple = false;
        for (const xmlNode *c = complexType->children; c; c = c->next) {
            if (isXs(c, "sequence"))
                sequence(d, c, false);
            else if (isXs(c, "choice"))
                choice(d, c, false);
            else if (isXs(c, "complexContent")) {
                for (const xmlNode *e = c->children; e; e = e->next) {
                    if (!isXs(e, "extension"))
                        continue;
                    // The base type's children go in before the extension's own, which is the
                    // order a valid document must have them in.
                    const auto [ns, name] = qname(e, attr(e, "base"));
                    if (const xmlNode *base = global(ns, name))
                        content(d, base);
                    d.simple = false;
                    for (const xmlNode *x = e->children; x; x = x->next) {
                        if (isXs(x, "sequence"))
                            sequence(d, x, false);
                        else if (isXs(x, "attribute") && !attr(x, "fixed").isEmpty())
                            d.fixedAttributes.append({attr(x, "name"), attr(x, "fixed")});
                    }
                }
            } else if (isXs(c, "attribute") && !attr(c, "fixed").isEmpty())
                d.fixedAttributes.append({attr(c, "name"), attr(c, "fixed")});
            else if (isXs(c, "simpleContent"))
                for (const xmlNode *e = c->children; e; e = e->next)
                    if (isXs(e, "extension")) {
                        // Simple content is text with attributes, so the element becomes a leaf
                        // again and its limits come from the extended type.
                        d.simple = true;
                        resolve(d.limits, e, attr(e, "base"));
                        for (const xmlNode *a = e->children; a; a = a->next)
                            if (isXs(a, "attribute"))
                                d.fixedAttributes.append({attr(a, "name"), attr(a, "fixed")});
                    }
        }
    }
    // Flattens nested sequences into one list. An optional sequence makes everything in it
    // optional: with minOccurs 0 on the sequence, even an element that is required inside it is
    // left out of the smallest document.
    void sequence(Decl &d, const xmlNode *seq, bool optional) const {
        optional = optional || attr(seq, "minOccurs") == QLatin1String("0");
        for (const xmlNode *c = seq->children; c; c = c->next) {
            if (isXs(c, "element"))
                d.children.push_back(element(c, optional || attr(c, "minOccurs") == QLatin1String("0")));
            else if (isXs(c, "sequence"))
                sequence(d, c, optional);
            else if (isXs(c, "choice"))
                choice(d, c, optional);
        }
    }
    // Whether the choice may be left out is recorded on the choice itself; the alternatives are
    // marked as required, because once one is picked it has to be written.
    void choice(Decl &d, const xmlNode *ch, bool optional) const {
        Decl c;
        c.choice = true;
        c.simple = false;
        c.optional = optional || attr(ch, "minOccurs") == QLatin1String("0");
        for (const xmlNode *e = ch->children; e; e = e->next)
            if (isXs(e, "element"))
                c.children.push_back(element(e, false));
        d.children.push_back(c);
    }
    Decl element(const xmlNode *e, bool optional) const {
        Decl d;
        d.name = attr(e, "name");
        d.ns = tnsOf(e);
        d.optional = optional;
        d.fixed = attr(e, "fixed");
        if (!attr(e, "type").isEmpty()) {
            const auto [ns, name] = qname(e, attr(e, "type"));
            // A built-in type has no node among the globals, so it skips the lookup and goes to
            // resolve(), as do named simple types.
            const xmlNode *t = ns == kXs ? nullptr : global(ns, name);
            if (t && isXs(t, "complexType"))
                content(d, t);
            else
                resolve(d.limits, e, attr(e, "type"));
        }
        // The type may also be written inline within the element, in which case there is no type
        // attribute and the limits come from here.
        for (const xmlNode *c = e->children; c; c = c->next) {
            if (isXs(c, "simpleType"))
                restrict(d.limits, c);
            else if (isXs(c, "complexType"))
                content(d, c);
        }
        return d;
    }

    // Owns the parsed trees. The node pointers in globals_ and the keys of tns_ point into them,
    // so the documents must live as long as the maps.
    std::vector<std::unique_ptr<TXmlDocument>> docs_;
    QHash<QString, const xmlNode *> globals_;
    QHash<const void *, QString> tns_;
};

enum class Edge { Min, Max };

// A text of n characters with letters UTF-8 needs two bytes for and the
// characters XML escapes.
QString text(int n) {
    // The pattern has 11 characters, each a single QChar, so size() counts characters as the
    // schema does and the cut cannot split one. For n = 13 it is repeated to 22 and cut to 13,
    // ending in "Żó".
    const QString pattern = QString::fromUtf8("Żółw&<Gęś>\"");
    QString s;
    while (s.size() < n)
        s += pattern;
    return s.left(n);
}

// The order of the tests matters: a fixed value leaves no choice, and the types with patterns must
// be caught by name before the general rules for their base produce a text the pattern forbids.
QString value(const Decl &d, Edge edge) {
    if (!d.fixed.isEmpty())
        return d.fixed;
    const Limits &l = d.limits;
    const bool max = edge == Edge::Max;
    // The patterned texts of the common definitions.
    if (l.names.contains("TNrNIP"))
        return max ? "9999999999" : "1010000000";
    if (l.names.contains("TNrREGON"))
        return max ? "99999999999999" : "000000000";
    // "@b.pl" takes 5 characters, so with a maxLength of 50 the name part gets 45 and the address
    // is exactly 50 long.
    if (l.names.contains("TAdresEmail") && l.maxLength)
        return max ? QString(*l.maxLength - 5, QLatin1Char('a')) + "@b.pl" : QStringLiteral("a@b.pl");
    if (d.name == "Pouczenia") // a decimal above 0 and below 2
        return "1";
    if (l.names.contains("TNumerKSeF"))
        return max ? "5261040828-20260215-0A1B2C3D4E5F-9A" : "M123456789-20260215-0A1B2C-3D4E5F-01";
    if (l.names.contains("TKodKrajuJPK"))
        return max ? "DE" : "PL";
    // For a list of values the edges are simply the first and the last in schema order.
    if (!l.enumeration.isEmpty())
        return max ? l.enumeration.last() : l.enumeration.first();
    // An inclusive bound wins over the digit count. Without one, totalDigits 3 gives 999 and -999,
    // and with no digit count either, four nines are used.
    if (l.base == "integer" || l.base == "byte" || l.base == "short" || l.base == "int" ||
        l.base == "gYear") {
        if (max && !l.maxInclusive.isEmpty())
            return l.maxInclusive;
        if (!max && !l.minInclusive.isEmpty())
            return l.minInclusive;
        const QString nines(l.totalDigits.value_or(4), QLatin1Char('9'));
        return max ? nines : "-" + nines;
    }
    // Both digit facets must be set, as they are read without a test. With totalDigits 5 and
    // fractionDigits 2 the edges are 999.99 and -999.99; being exact opposites, they let a pair of
    // rows add up to zero.
    if (l.base == "decimal") {
        const int whole = *l.totalDigits - *l.fractionDigits;
        const QString nines =
            QString(whole, QLatin1Char('9')) + "." + QString(*l.fractionDigits, QLatin1Char('9'));
        return max ? nines : "-" + nines;
    }
    // The smallest value is 0, or 1 when the type has an exclusive minimum. Without an inclusive
    // maximum, totalDigits must be set.
    if (l.base == "nonNegativeInteger") {
        if (!l.maxInclusive.isEmpty())
            return max ? l.maxInclusive : (l.minExclusive.isEmpty() ? "0" : "1");
        return max ? QString(*l.totalDigits, QLatin1Char('9')) : (l.minExclusive.isEmpty() ? "0" : "1");
    }
    if (l.base == "date")
        return max ? l.maxInclusive : l.minInclusive;
    // With no bounds in the schema, the edges combine years 1 and 9999 with the widest time zone
    // offsets XSD permits, 14 hours either way, and the upper one adds six decimals of a second.
    if (l.base == "dateTime") {
        if (!l.minInclusive.isEmpty())
            return max ? l.maxInclusive : l.minInclusive;
        return max ? "9999-12-31T23:59:59.999999+14:00" : "0001-01-01T00:00:00-14:00";
    }
    // A patterned string that no rule above caught is reported, since the generated text would not
    // fit the pattern. The largest text needs maxLength to be set; the smallest is one character
    // long when there is no minLength.
    if (l.base == "string" || l.base == "token") {
        EXPECT_FALSE(l.pattern) << "no value for the pattern of " << d.name.toStdString();
        if (l.length)
            return text(*l.length);
        return text(max ? *l.maxLength : l.minLength.value_or(1));
    }
    ADD_FAILURE() << "no value for " << d.name.toStdString() << " of type " << l.base.toStdString();
    return QString();
}

QString escaped(QString s, bool attribute = false) {
    // The ampersand must be replaced first, otherwise the ones brought in by &lt; and &gt; would
    // be escaped again. Quotes are escaped only in attributes and stay plain in element text.
    s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;");
    if (attribute)
        s.replace("\"", "&quot;");
    return s;
}

// Writes elements the way a rebuilt file lays them out.
class Writer {
public:
    Writer(const QString &etdNs) : etd_(etdNs) {}
    QString out;
    // Leaves the line unfinished, so the caller can add either text and a closing tag on the same
    // line or nested elements on lines of their own.
    void open(int depth, const Decl &d) {
        line(depth);
        out += "<" + name(d);
        for (const auto &[a, v] : d.fixedAttributes)
            out += " " + a + "=\"" + escaped(v, true) + "\"";
        out += ">";
    }
    void close(int depth, const Decl &d) {
        line(depth);
        out += "</" + name(d) + ">";
    }
    void leaf(int depth, const QString &element, const QString &value) {
        line(depth);
        out += "<" + element + ">" + escaped(value) + "</" + element + ">";
    }
    // A leaf with attributes goes through open(), because the short form below writes a bare tag;
    // both end on the line they began.
    void leaf(int depth, const Decl &d, Edge edge) {
        if (d.fixedAttributes.isEmpty())
            return leaf(depth, name(d), value(d, edge));
        open(depth, d);
        out += escaped(value(d, edge)) + "</" + name(d) + ">";
    }
    // Every child (all) or the required ones only, recursively.
    // pick: the alternative of every choice (past the last: the last).
    int pick = 0;
    void children(int depth, const Decl &d, Edge edge, bool all) {
        for (const Decl &c0 : d.children) {
            if (c0.optional && !all)
                continue;
            // The alternative picked takes the place of the nameless choice. The index is held to
            // the last one: with pick 99 and two alternatives, index 1 is used. Optionality was
            // tested on c0, because the alternatives never carry it.
            const Decl &c =
                c0.choice ? c0.children[std::min<size_t>(size_t(pick), c0.children.size() - 1)] : c0;
            if (c.simple) {
                leaf(depth, c, edge);
            } else {
                open(depth, c);
                children(depth + 1, c, edge, all);
                close(depth, c);
            }
        }
    }
    // The line break comes before each tag, not after it, so the documents add the final one
    // themselves after </JPK>.
    void line(int depth) { out += "\r\n" + QString(depth, QLatin1Char('\t')); }

private:
    // Elements outside the etd namespace have no prefix and rely on the default xmlns written on
    // JPK.
    QString name(const Decl &d) const { return d.ns == etd_ ? "etd:" + d.name : d.name; }
    QString etd_;
};

// KodFormularza carries its attributes in the rebuild's order.
Decl kodFormularza(const Decl &d) {
    // Sorts a copy by attribute name; the schema's own Decl keeps its order. The order matters
    // because the first test compares whole lines of text.
    Decl k = d;
    std::sort(k.fixedAttributes.begin(), k.fixedAttributes.end());
    return k;
}

// One document: the header at one edge, and rows: for "all", a row at the
// smallest values then one at the largest (their amounts cancel in the
// control totals); else one row of the required fields at the smallest.
QString document(const TJpkVariant &variant, const Decl &jpk, Edge edge, bool all) {
    Writer w(variant.etdNs);
    w.out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<JPK xmlns=\"" + variant.ns + "\"";
    if (!variant.etdNs.isEmpty())
        w.out += " xmlns:etd=\"" + variant.etdNs + "\"";
    w.out += ">";
    const Decl &naglowek = *jpk.child("Naglowek");
    w.open(1, naglowek);
    for (const Decl &c : naglowek.children) {
        if (c.optional && !all)
            continue;
        // Written by hand because its attributes need the sorted order, which leaf() would not
        // give.
        if (c.name == QLatin1String("KodFormularza")) {
            w.open(2, kodFormularza(c));
            w.out += value(c, edge) + "</KodFormularza>";
        } else {
            w.leaf(2, c, edge);
        }
    }
    w.close(1, naglowek);
    const Decl &podmiot = *jpk.child("Podmiot1");
    w.open(1, podmiot);
    w.children(2, podmiot, edge, all);
    w.close(1, podmiot);
    // For each row element, the names of the row count and the tax total in its control element.
    const std::pair<const char *, std::pair<const char *, const char *>> registers[] = {
        {"SprzedazWiersz", {"LiczbaWierszySprzedazy", "PodatekNalezny"}},
        {"ZakupWiersz", {"LiczbaWierszyZakupow", "PodatekNaliczony"}}};
    for (const auto &[rowName, ctrl] : registers) {
        const Decl &row = *jpk.child(rowName);
        // The pair of rows covers both edges whatever the header's edge is. Amounts such as
        // -999.99 and 999.99 cancel, hence the row count 2 and the total 0.00 written below.
        for (Edge rowEdge : all ? std::vector<Edge>{Edge::Min, Edge::Max} : std::vector<Edge>{Edge::Min}) {
            w.open(1, row);
            w.children(2, row, rowEdge, all);
            w.close(1, row);
        }
        const Decl &ctrlDecl =
            *jpk.child(rowName == QLatin1String("SprzedazWiersz") ? "SprzedazCtrl" : "ZakupCtrl");
        w.open(1, ctrlDecl);
        w.leaf(2, QString::fromLatin1(ctrl.first), all ? "2" : "1");
        w.leaf(2, QString::fromLatin1(ctrl.second), "0.00");
        w.close(1, ctrlDecl);
    }
    w.out += "\r\n</JPK>\r\n";
    return w.out;
}

// A JPK_V7 document: the header and the taxpayer at one edge (the largest
// a company, the smallest a person), the declaration, and in Ewidencja for
// "all" a pair of rows (smallest, largest: their amounts cancel in the
// control totals) per alternative of the row's choices, the marks taken in
// turn; else one row of the required fields. Rows are numbered up.
QString documentV7(const TFormDescription &form, const Decl &jpk, Edge edge, bool all) {
    Writer w(form.etdNs);
    w.out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<JPK xmlns=\"" + form.ns + "\" xmlns:etd=\"" +
            form.etdNs + "\">";
    // 99 lies past the end of the choices here, so it selects the last alternative; 0 selects the
    // first.
    w.pick = edge == Edge::Max ? 99 : 0;
    for (const char *part : {"Naglowek", "Podmiot1", "Deklaracja"}) {
        const Decl &d = *jpk.child(part);
        w.open(1, d);
        w.children(2, d, edge, all);
        w.close(1, d);
    }
    const Decl &ew = *jpk.child("Ewidencja");
    w.open(1, ew);
    for (const auto &[rowName, ctrlName] :
         {std::pair{"SprzedazWiersz", "SprzedazCtrl"}, std::pair{"ZakupWiersz", "ZakupCtrl"}}) {
        const Decl &row = *ew.child(rowName);
        // The widest choice decides how many pairs are needed. With three alternatives there are
        // six rows, and i / 2 gives 0, 0, 1, 1, 2, 2; a narrower choice repeats its last
        // alternative.
        int alternatives = 1;
        for (const Decl &c : row.children)
            if (c.choice)
                alternatives = std::max(alternatives, int(c.children.size()));
        QStringList rows;
        const int count = all ? 2 * alternatives : 1;
        for (int i = 0; i < count; ++i) {
            // Each row has a Writer of its own, so its pick does not disturb the outer one and its
            // text can be edited before it is added.
            Writer r(form.etdNs);
            r.pick = i / 2;
            const Edge rowEdge = all && i % 2 ? Edge::Max : Edge::Min;
            r.children(2, row, rowEdge, all);
            // The marks (TypDokumentu, DokumentZakupu) the same in both rows of a pair.
            QString text = r.out;
            for (const Decl &c : row.children)
                if (!c.choice && !c.limits.enumeration.isEmpty() && c.limits.enumeration.size() > 1) {
                    // Marks go round by pair: with three values, pairs 0 to 3 get the first,
                    // second, third and first again. A mark the row does not contain matches
                    // nothing and leaves the text as it is.
                    const QString mark = c.limits.enumeration[(i / 2) % c.limits.enumeration.size()];
                    text.replace(QRegularExpression("<" + c.name + ">[^<]*</" + c.name + ">"),
                                 "<" + c.name + ">" + mark + "</" + c.name + ">");
                }
            // Relies on the row number being the first child of the row. The edge value written
            // there is replaced by 1, 2, 3 and so on, except that the last row of the full
            // document takes the largest number the schema permits, which keeps the numbers
            // rising.
            const QString lpName = row.children.front().name;
            const QString lp =
                all && i == count - 1 ? value(row.children.front(), Edge::Max) : QString::number(i + 1);
            text.replace(QRegularExpression("<" + lpName + ">[^<]*</" + lpName + ">"),
                         "<" + lpName + ">" + lp + "</" + lpName + ">");
            rows << text;
        }
        for (const QString &text : rows) {
            w.open(2, row);
            w.out += text;
            w.close(2, row);
        }
        const Decl &ctrl = *ew.child(ctrlName);
        w.open(2, ctrl);
        // The control element is addressed by position: the first child must be the row count and
        // the second the tax total.
        w.leaf(3, ctrl.children[0].name, QString::number(count));
        w.leaf(3, ctrl.children[1].name, "0.00");
        w.close(2, ctrl);
    }
    w.close(1, ew);
    w.out += "\r\n</JPK>\r\n";
    return w.out;
}

// What a file says, element by element: the path, the attributes, the text
// of a leaf (amounts by their value).
QStringList contentOf(const QString &path) {
    TXmlDocument doc;
    EXPECT_TRUE(doc.load(path)) << path.toStdString();
    QStringList out;
    // A std::function, because the lambda has to call itself. It adds an element's line before
    // those of its children, so the list follows document order.
    std::function<void(const xmlNode *, const QString &)> walk = [&](const xmlNode *n, const QString &at) {
        // Only the local name enters the path, so a different namespace prefix does not count as a
        // difference.
        const QString here = at + "/" + QString::fromUtf8(reinterpret_cast<const char *>(n->name));
        QStringList attrs;
        for (const xmlAttr *a = n->properties; a; a = a->next)
            attrs << QString::fromUtf8(reinterpret_cast<const char *>(a->name)) + "=" +
                         TXmlDocument::text(reinterpret_cast<const xmlNode *>(a));
        // The order of attributes has no meaning in XML, so they are sorted before being compared.
        attrs.sort();
        bool leaf = true;
        for (const xmlNode *c = n->children; c; c = c->next)
            leaf = leaf && c->type != XML_ELEMENT_NODE;
        QString line = here + (attrs.isEmpty() ? QString() : "[" + attrs.join(",") + "]");
        if (leaf) {
            QString t = TXmlDocument::text(n);
            // Only text with a decimal point is treated as an amount, so amounts written with
            // different numbers of decimals can match while years, counts and identifiers stay
            // exactly as written. Text that does not parse, such as an e-mail address, is also
            // kept.
            if (const auto m = TMoney::parse(t.toStdString()); m && t.contains('.'))
                t = QString::fromStdString(m->format(2));
            line += "=" + t;
        }
        out << line;
        for (const xmlNode *c = n->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE)
                walk(c, here);
    };
    walk(doc.documentElement(), QString());
    return out;
}
} // namespace

class SchemaLimits : public StoreTest {};

TEST_F(SchemaLimits, EveryValueTheSchemasAllowComesBackByteForByte) {
    const QString reference = TestHome::referenceDir();
    // Uses the schemas of the reference folder when it has them, else those in the source tree.
    // Both paths end in a slash, as Schemas requires.
    const QString folder = !reference.isEmpty() && QDir(reference + "xsd").exists()
                               ? QString(reference + "xsd/")
                               : QString(TestHome::sourceDir() + "data/xsd/");
    const Schemas schemas(folder);
    for (int v = 1; v <= 3; ++v) {
        const TJpkVariant variant = TJpkVariant::find(v);
        const Decl jpk = schemas.root(variant.ns);
        // Has to stop the test, because document() dereferences these children without checking.
        ASSERT_TRUE(jpk.child("SprzedazWiersz") && jpk.child("ZakupWiersz")) << v;
        const struct {
            const char *name;
            Edge edge;
            bool all;
        } docs[] = {{"largest", Edge::Max, true}, {"smallest", Edge::Min, false}};
        for (const auto &d : docs) {
            SCOPED_TRACE(QStringLiteral("JPK_VAT(%1), %2").arg(v).arg(QLatin1String(d.name)).toStdString());
            const QString in = temp(QStringLiteral("limits-%1-%2.xml").arg(v).arg(QLatin1String(d.name)));
            writeText(in, document(variant, jpk, d.edge, d.all));
            int id = 0;
            try {
                // A document that cannot be stored has no id to rebuild from, so the failure is
                // recorded and the loop goes on with the next one.
                id = addDoc().AddDocsToDB(in);
            } catch (const TDocumentError &e) {
                ADD_FAILURE() << e.what();
                continue;
            }
            const QString out = temp("rebuilt.xml");
            TXmlUnLoaderDBToDOM unloader = unloaderOf(id);
            ASSERT_GT(unloader.SaveDocToXML(id, out), 0) << unloader.errorText().toStdString();
            const QStringList expected = readText(in).split("\r\n");
            const QStringList actual = readText(out).split("\r\n");
            // The sizes are compared as well, since the loop below stops at the shorter list and
            // would miss lines absent from the end.
            EXPECT_EQ(actual.size(), expected.size());
            for (int i = 0; i < std::min(expected.size(), actual.size()); ++i)
                EXPECT_EQ(actual[i].toStdString(), expected[i].toStdString()) << "line " << i + 1;
        }
    }
}

// Every JPK_V7 form, its largest and its smallest document made from its
// schema, stored and rebuilt: the same content (every field, mark,
// attribute and amount), which the form's schema and, where the reference
// has it, the Ministry's accept.
TEST_F(SchemaLimits, EveryJpkV7FormComesBackWithEveryValue) {
    const QString ours = TestHome::sourceDir() + "data/xsd/";
    const Schemas schemas(ours);
    const QString reference = TestHome::referenceDir();
    // Stays empty without a reference folder, and the second validation is then skipped.
    const QString ministry = reference.isEmpty() ? QString() : reference + "v7/xsd/";
    TXmlValidator validator(ours);
    for (const TFormDescription &form : TFormRegistry::forms()) {
        if (!form.isV7())
            continue;
        const Decl jpk = schemas.root(form.ns);
        // documentV7 dereferences this child, so the test cannot go on without it.
        ASSERT_TRUE(jpk.child("Ewidencja")) << form.key.toStdString();
        for (const auto &[name, edge, all] :
             {std::tuple{"largest", Edge::Max, true}, std::tuple{"smallest", Edge::Min, false}}) {
            SCOPED_TRACE(QString(form.key + ", " + name).toStdString());
            const QString in = temp(form.key + name + ".xml");
            writeText(in, documentV7(form, jpk, edge, all));
            int id = 0;
            try {
                id = addDoc().AddDocsToDB(in);
            } catch (const TDocumentError &e) {
                ADD_FAILURE() << e.what();
                continue;
            }
            const QString out = temp("rebuilt.xml");
            TXmlUnLoaderDBToDOM unloader = unloaderOf(id);
            ASSERT_GT(unloader.SaveDocToXML(id, out), 0) << unloader.errorText().toStdString();
            // Compares content, not bytes, so layout and attribute order may differ. The minimum
            // sizes guard the generator: a nearly empty document would otherwise come back equal
            // and prove little.
            const QStringList expected = contentOf(in), actual = contentOf(out);
            // Every field of two rows at least in the largest.
            EXPECT_GT(expected.size(), all ? 250 : 40);
            EXPECT_EQ(actual.size(), expected.size());
            for (int i = 0; i < std::min(expected.size(), actual.size()); ++i)
                EXPECT_EQ(actual[i].toStdString(), expected[i].toStdString()) << "element " << i + 1;
            QString message;
            // Validates the rebuilt file, not the generated one, so it also catches output that
            // matches the input but that the schema rejects.
            EXPECT_TRUE(validator.parseXML(out, message)) << message.toStdString();
            const QString theirs = ministry + form.schemaFile;
            // The second check runs only if that folder holds a schema file of the same name, and
            // it is left out for file names containing "(2)".
            if (!ministry.isEmpty() && QFileInfo::exists(theirs) && !form.schemaFile.contains("(2)")) {
                TXmlValidator official(ministry);
                EXPECT_TRUE(official.parseXML(out, message)) << message.toStdString();
            }
        }
    }
}
