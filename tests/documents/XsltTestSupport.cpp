/*
 * Supplies the input side of the style sheet tests: paths to sheets and fixtures, documents cut
 * down from a full JPK file, a generated large file and the list of pages to render. The cut-down
 * documents start from emptyLike(), which makes a bare root in the source's namespace, and
 * copyFirst() adds copies of chosen parts. vat7Document() goes further and appends summed K_
 * fields to the header document. In pages() an entry pairs its name and sheets with a function
 * that builds the input when called, so no fixture is loaded while the list is made.
 */
#include "XsltTestSupport.h"

#include "common/Money.h"
#include "common/TestHome.h"

#include <QDir>

#include <map>

namespace xslttest {

// cleanPath drops a trailing slash, so it is put back here; sheet() joins the name on directly and
// needs it.
QString sheetsDir() {
    return QDir::cleanPath(TestHome::sourceDir() + QStringLiteral("/data/xsd")) + QLatin1Char('/');
}

QString sheet(const QString &name) {
    return sheetsDir() + name;
}

// Relies on fixturesDir() ending in a slash.
QString fixture(const QString &name) {
    return TestHome::fixturesDir() + QStringLiteral("xslt/") + name;
}

TXmlDocument load(const QString &path) {
    TXmlDocument doc;
    doc.load(path);
    return doc;
}

namespace {

// libxml2 keeps the prefix apart from the name, so a prefixed element matches by its plain name
// too.
QString localName(const xmlNode *n) {
    return QString::fromUtf8(reinterpret_cast<const char *>(n->name));
}

// Looks at direct children and skips text and comments. A null parent yields an empty list, and an
// empty name matches every element. The nodes still belong to their document.
std::vector<xmlNodePtr> children(xmlNodePtr parent, const QString &name = QString()) {
    std::vector<xmlNodePtr> out;
    for (xmlNodePtr c = parent ? parent->children : nullptr; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE && (name.isEmpty() || localName(c) == name))
            out.push_back(c);
    }
    return out;
}

// A new document with the root "JPK" in the source's namespace (and its
// "etd" declaration when the source has one).
TXmlDocument emptyLike(const TXmlDocument &jpk, xmlNodePtr *root) {
    TXmlDocument doc;
    const xmlNodePtr src = jpk.documentElement();
    const QString ns =
        src && src->ns ? QString::fromUtf8(reinterpret_cast<const char *>(src->ns->href)) : QString();
    *root = doc.createRoot(QStringLiteral("JPK"), ns);
    // Walks the declarations on the root itself; a default namespace has a null prefix and is
    // passed over, as createRoot already got the root's own namespace. xmlNewNs copies both
    // strings, so they do not tie the new document to the source.
    for (xmlNsPtr d = src ? src->nsDef : nullptr; d; d = d->next) {
        if (d->prefix && xmlStrEqual(d->prefix, BAD_CAST "etd"))
            xmlNewNs(*root, d->href, d->prefix);
    }
    return doc;
}

void copyFirst(const TXmlDocument &jpk, xmlNodePtr root, const QString &name) {
    const auto found = children(jpk.documentElement(), name);
    // The copy is deep and made for the target's document; xmlAddChild then hands it to that tree,
    // which owns it from there on. If the source has no such element, nothing is added.
    if (!found.empty())
        xmlAddChild(root, xmlDocCopyNode(found.front(), root->doc, 1));
}

} // namespace

TXmlDocument headerDocument(const TXmlDocument &jpk) {
    xmlNodePtr root = nullptr;
    TXmlDocument doc = emptyLike(jpk, &root);
    copyFirst(jpk, root, QStringLiteral("Naglowek"));
    copyFirst(jpk, root, QStringLiteral("Podmiot1"));
    return doc;
}

// Either control element may be missing in the source; the result then holds just the other one,
// or a bare root.
TXmlDocument controlDocument(const TXmlDocument &jpk) {
    xmlNodePtr root = nullptr;
    TXmlDocument doc = emptyLike(jpk, &root);
    copyFirst(jpk, root, QStringLiteral("SprzedazCtrl"));
    copyFirst(jpk, root, QStringLiteral("ZakupCtrl"));
    return doc;
}

// Adds up each K_ field over the sale and purchase rows: two rows with 100.10 in K_19 become one
// K_19 of 200.20 after the header parts. The map is keyed by number, so K_9 would come before
// K_10, which a sort by text would turn round.
TXmlDocument vat7Document(const TXmlDocument &jpk) {
    TXmlDocument doc = headerDocument(jpk);
    xmlNodePtr root = doc.documentElement();
    std::map<int, TMoney> totals;
    for (const QString &rowName : {QStringLiteral("SprzedazWiersz"), QStringLiteral("ZakupWiersz")}) {
        for (xmlNodePtr row : children(jpk.documentElement(), rowName)) {
            for (xmlNodePtr field : children(row)) {
                const QString name = localName(field);
                if (!name.startsWith(QLatin1String("K_")))
                    continue;
                const auto value = TMoney::parse(TXmlDocument::text(field).toStdString());
                // A value that does not parse is left out of the sum. A field with no readable
                // value in any row gets no element at all, not a zero.
                if (value)
                    totals[name.mid(2).toInt()] += *value;
            }
        }
    }
    for (const auto &[k, total] : totals)
        TXmlDocument::appendElement(root, QStringLiteral("K_%1").arg(k),
                                    QString::fromStdString(total.format(2)));
    return doc;
}

// Makes as many sale rows as asked and half as many purchase rows, rounded down: 5 gives 5 and 2.
// The control elements carry the matching row counts, but their tax sums are fixed at 0.00, so the
// file is no basis for comparing totals.
QByteArray largeJpk(int rows) {
    QByteArray x = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                   "<JPK xmlns=\"http://jpk.mf.gov.pl/wzor/2017/11/13/1113/\"><Naglowek>"
                   "<KodFormularza kodSystemowy=\"JPK_VAT (3)\" wersjaSchemy=\"1-1\">JPK_VAT</KodFormularza>"
                   "<WariantFormularza>3</WariantFormularza><CelZlozenia>0</CelZlozenia>"
                   "<DataWytworzeniaJPK>2018-02-01T00:00:00Z</DataWytworzeniaJPK>"
                   "<DataOd>2018-01-01</DataOd><DataDo>2018-01-31</DataDo></Naglowek>"
                   "<Podmiot1><NIP>5261040828</NIP><PelnaNazwa>Duża Firma</PelnaNazwa></Podmiot1>";
    for (int i = 1; i <= rows; ++i) {
        x += "<SprzedazWiersz><LpSprzedazy>" + QByteArray::number(i) +
             "</LpSprzedazy><NrKontrahenta>7740001454</NrKontrahenta><NazwaKontrahenta>Kontrahent " +
             QByteArray::number(i) +
             "</NazwaKontrahenta><AdresKontrahenta>Warszawa</AdresKontrahenta><DowodSprzedazy>FV/" +
             QByteArray::number(i) +
             "</DowodSprzedazy><DataWystawienia>2018-01-15</DataWystawienia><K_19>100.10</K_19>"
             "<K_20>23.01</K_20></SprzedazWiersz>";
    }
    x += "<SprzedazCtrl><LiczbaWierszySprzedazy>" + QByteArray::number(rows) +
         "</LiczbaWierszySprzedazy><PodatekNalezny>0.00</PodatekNalezny></SprzedazCtrl>";
    for (int i = 1; i <= rows / 2; ++i) {
        x += "<ZakupWiersz><LpZakupu>" + QByteArray::number(i) +
             "</LpZakupu><NrDostawcy>5250007313</NrDostawcy><NazwaDostawcy>Dostawca</NazwaDostawcy>"
             "<AdresDostawcy>Kraków</AdresDostawcy><DowodZakupu>Z/" +
             QByteArray::number(i) +
             "</DowodZakupu><DataZakupu>2018-01-10</DataZakupu><K_45>10.00</K_45><K_46>2.30</K_46></"
             "ZakupWiersz>";
    }
    x += "<ZakupCtrl><LiczbaWierszyZakupow>" + QByteArray::number(rows / 2) +
         "</LiczbaWierszyZakupow><PodatekNaliczony>0.00</PodatekNaliczony></ZakupCtrl></JPK>";
    return x;
}

QList<Page> pages() {
    QList<Page> out;
    const QStringList vat7 = {QStringLiteral("vat7-head.xsl"), QStringLiteral("vat7-sale.xsl"),
                              QStringLiteral("vat7-purchase.xsl")};
    for (const QString &v : {QStringLiteral("v1"), QStringLiteral("v2"), QStringLiteral("v3")}) {
        const QString file = fixture(QStringLiteral("merged-%1.xml").arg(v));
        // Captures the path by value, since the loop variable is gone by the time an input is
        // built; the lambdas below copy merged for the same reason. Each call loads the file
        // afresh.
        auto merged = [file] { return load(file); };
        // The stored pages get cut-down documents, the preview pages the whole merged file. The
        // capital in this sheet name, unlike the preview's, counts on the transformer's case-blind
        // lookup.
        out.append({QStringLiteral("stored-head-%1").arg(v),
                    [merged] { return headerDocument(merged()); },
                    {QStringLiteral("jpk-Head.xsl")}});
        out.append({QStringLiteral("stored-sum-%1").arg(v),
                    [merged] { return controlDocument(merged()); },
                    {QStringLiteral("jpk-sum-control.xsl")}});
        out.append({QStringLiteral("stored-vat7-%1").arg(v),
                    [merged] { return vat7Document(merged()); },
                    {QStringLiteral("vat7.xsl")}});
        out.append({QStringLiteral("preview-head-%1").arg(v), merged, {QStringLiteral("jpk-head.xsl")}});
        out.append(
            {QStringLiteral("preview-sum-%1").arg(v), merged, {QStringLiteral("jpk-sum-control.xsl")}});
        // Three sheets work on the full file here and their bodies are joined, while the stored
        // page runs vat7.xsl alone on the summed fields.
        out.append({QStringLiteral("preview-vat7-%1").arg(v), merged, vat7});
        out.append(
            {QStringLiteral("list-sale-%1").arg(v), merged, {QStringLiteral("jpk-list-doc-sale.xsl")}});
        out.append({QStringLiteral("list-purchase-%1").arg(v),
                    merged,
                    {QStringLiteral("jpk-list-doc-purchase.xsl")}});
        out.append({QStringLiteral("tree-%1").arg(v), merged, {QStringLiteral("tree-view.xsl")}});
    }
    // Capturing name copies the string although the parameter is a reference, so the returned
    // function can outlive the temporary it was given.
    auto fromFixture = [](const QString &name) { return [name] { return load(fixture(name)); }; };
    out.append({QStringLiteral("row-sale-v3"),
                fromFixture(QStringLiteral("sale-row-v3.xml")),
                {QStringLiteral("jpk-list-doc-sale.xsl")}});
    out.append({QStringLiteral("row-purchase-v2"),
                fromFixture(QStringLiteral("purchase-row-v2.xml")),
                {QStringLiteral("jpk-list-doc-purchase.xsl")}});
    out.append({QStringLiteral("subject-v2"),
                fromFixture(QStringLiteral("subject-v2.xml")),
                {QStringLiteral("jpk-subject.xsl")}});
    out.append({QStringLiteral("subject-none"),
                fromFixture(QStringLiteral("subject-none.xml")),
                {QStringLiteral("jpk-subject.xsl")}});
    out.append({QStringLiteral("send-sent"),
                fromFixture(QStringLiteral("sendinfo-sent.xml")),
                {QStringLiteral("jpk-send.xsl")}});
    out.append({QStringLiteral("send-unsent"),
                fromFixture(QStringLiteral("sendinfo-unsent.xml")),
                {QStringLiteral("jpk-send.xsl")}});
    return out;
}

} // namespace xslttest
