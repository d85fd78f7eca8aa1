/*
 * Tests two ways of reading values out of a JPK file by element name. The finder answers single
 * queries from a path or from an already loaded document, and both routes must agree. The dumper
 * flattens a file, or just its header, into one list of name=value strings, and its GetNode then
 * searches that list, so a dump has to come before the lookup. Fixtures with and without namespace
 * prefixes show that names are matched by their local part.
 */
#include "JpkTestSupport.h"

#include "jpkxml/XmlDumper.h"
#include "jpkxml/XmlFinder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace jpktest;

namespace {
const QString kPrefixed = QStringLiteral("merge/typ-rows/in-1.xml");        // tns: and etd: prefixes
const QString kUnprefixed = QStringLiteral("merge/zero-pairs-v3/in-1.xml"); // default namespace
} // namespace

// Every finder query answers alike through the file and the document, with
// or without prefixes.
TEST(XmlFinder, QueriesByLocalName) {
    // An empty attr makes the loop ask for the element's text, a filled one for that attribute's
    // value. The count is checked in both cases.
    struct Case {
        QString file, node, attr, value;
        int count;
    };
    const QList<Case> cases = {
        {kPrefixed, QStringLiteral("DataOd"), {}, QStringLiteral("2017-03-01"), 1},
        {kUnprefixed, QStringLiteral("DataOd"), {}, QStringLiteral("2018-02-01"), 1},
        {kPrefixed, QStringLiteral("NIP"), {}, QStringLiteral("5261040828"), 1},
        {kUnprefixed, QStringLiteral("LpSprzedazy"), {}, QStringLiteral("1"), 3}, // first of three
        {kUnprefixed, QStringLiteral("SprzedazWiersz"), {}, QString(), 3},
        {kUnprefixed, QStringLiteral("KodFormularza"), QStringLiteral("kodSystemowy"),
         QStringLiteral("JPK_VAT (3)"), 1},
        {kPrefixed, QStringLiteral("SprzedazWiersz"), QStringLiteral("typ"), QStringLiteral("G"), 1},
        {kUnprefixed, QStringLiteral("Brak"), {}, QString(), 0},
    };
    TXmlFinder finder;
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.file + QLatin1Char(' ') + c.node).toStdString());
        const QString path = fixture(c.file);
        auto doc = finder.GetDOMDocument(path);
        // Stops the test here, since the document is passed on to the queries below.
        ASSERT_TRUE(doc);
        if (c.attr.isEmpty()) {
            // A row holds other elements rather than a value of its own, so for this name only the
            // count is compared.
            if (c.node != QLatin1String("SprzedazWiersz")) {
                EXPECT_EQ(finder.GetNodeValue(path, c.node), c.value);
                EXPECT_EQ(finder.GetNodeValue(doc.get(), c.node), c.value);
            }
        } else {
            EXPECT_EQ(finder.GetAttributeValue(path, c.node, c.attr), c.value);
            EXPECT_EQ(finder.GetAttributeValue(doc.get(), c.node, c.attr), c.value);
        }
        EXPECT_EQ(finder.GetNodeCount(path, c.node), c.count);
        EXPECT_EQ(finder.GetNodeCount(doc.get(), c.node), c.count);
    }
}

TEST(XmlFinder, MissingOrBrokenFilesGiveNothing) {
    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("b.xml"));
    // The row is never closed, but DataOd is complete before the error. It must still come back
    // empty: a broken file yields no partial answers.
    writeText(broken, QStringLiteral("<JPK><DataOd>2018-01-01</DataOd><SprzedazWiersz></JPK>"));
    TXmlFinder finder;
    for (const QString &f : {broken, dir.filePath(QStringLiteral("none.xml"))}) {
        EXPECT_FALSE(finder.GetDOMDocument(f));
        EXPECT_EQ(finder.GetNodeValue(f, QStringLiteral("DataOd")), QString());
        EXPECT_EQ(finder.GetNodeCount(f, QStringLiteral("SprzedazWiersz")), 0);
        EXPECT_EQ(finder.GetNode(f, QStringLiteral("DataOd")), QString());
    }
}

TEST(XmlFinder, GetNodeTriesTheDeclaredNamespacesInOrder) {
    TXmlFinder finder;
    // etd:NIP is found through the second declared namespace.
    EXPECT_EQ(finder.GetNode(fixture(kPrefixed), QStringLiteral("NIP")), QStringLiteral("5261040828"));
    EXPECT_EQ(finder.GetNode(fixture(kPrefixed), QStringLiteral("DataDo")), QStringLiteral("2017-03-31"));
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("p.xml"));
    // With no namespace declared there is nothing to try in order, so the lookup has to work on
    // the bare name, at any depth.
    writeText(plain, QStringLiteral("<JPK><a><NIP>123</NIP></a></JPK>"));
    EXPECT_EQ(finder.GetNode(plain, QStringLiteral("NIP")), QStringLiteral("123"));
}

TEST(XmlDumper, FullDumpLines) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d.xml"));
    // For each element the dump gives its name and own text, then namespace declarations, then
    // attributes, then children. So the root gives "JPK=", "p=urn:a" and "xmlns=urn:b" before
    // "A=t". The empty y and the comment leave no entry, and C stays "C=" although its child D has
    // text.
    writeText(path, QStringLiteral("<p:JPK xmlns:p=\"urn:a\" xmlns=\"urn:b\"><p:A x=\"1\" y=\"\">t</p:A><B/>"
                                   "<C><D>d</D></C><!-- c --></p:JPK>"));
    TXmlDumper dumper;
    const QStringList expected = {QStringLiteral("JPK="),        QStringLiteral("p=urn:a"),
                                  QStringLiteral("xmlns=urn:b"), QStringLiteral("A=t"),
                                  QStringLiteral("x=1"),         QStringLiteral("B="),
                                  QStringLiteral("C="),          QStringLiteral("D=d")};
    EXPECT_EQ(dumper.Dump(path), expected);
    EXPECT_EQ(&dumper.Dump(path), &dumper.DumpStrings());                // one list, owned by the dumper
    // No path is passed: the search runs over the list left by the last dump.
    EXPECT_EQ(dumper.GetNode(QStringLiteral("a")), QStringLiteral("t")); // letter case ignored
    EXPECT_EQ(dumper.GetNode(QStringLiteral("none")), QString());
}

TEST(XmlDumper, HeaderDumpStopsAtTheRows) {
    TXmlDumper dumper;
    const QStringList header = dumper.GetListNodesJPKHeader(fixture(kUnprefixed));
    EXPECT_TRUE(header.contains(QStringLiteral("KodFormularza=JPK_VAT")));
    EXPECT_TRUE(header.contains(QStringLiteral("kodSystemowy=JPK_VAT (3)")));
    EXPECT_TRUE(header.contains(QStringLiteral("wersjaSchemy=1-1")));
    EXPECT_TRUE(header.contains(QStringLiteral("DataOd=2018-02-01")));
    EXPECT_EQ(header.first(), QStringLiteral("JPK="));
    EXPECT_FALSE(
        header.join(QLatin1Char('\n')).contains(QStringLiteral("http://"))); // root declarations left out
    // The entries are joined because contains on a list matches whole entries only, while this
    // must find the fragment anywhere, in row and control element names alike.
    EXPECT_FALSE(header.join(QLatin1Char('\n')).contains(QStringLiteral("Sprzedaz")));
    EXPECT_FALSE(header.join(QLatin1Char('\n')).contains(QStringLiteral("Zakup")));
    // This file's header has no such entry, so the answer is empty.
    EXPECT_EQ(dumper.GetNode(QStringLiteral("kodUrzedu")), QString());

    // The header dump through a loaded document is the same list.
    TXmlFinder finder;
    auto doc = finder.GetDOMDocument(fixture(kUnprefixed));
    TXmlDumper domDumper;
    // Starts from the root element, so no path is needed and the file is not read again.
    EXPECT_EQ(domDumper.DumpHeaderNodes(doc->documentElement()), header);

    // A file without rows: everything under the root.
    const QStringList noRows =
        dumper.GetListNodesJPKHeader(fixture(QStringLiteral("merge/no-purchases/in-2.xml")));
    EXPECT_EQ(noRows.last(), QStringLiteral("PelnaNazwa=Firma Testowa Sp. z o.o."));
    // kodUrzedu finds KodUrzedu.
    dumper.GetListNodesJPKHeader(fixture(kPrefixed));
    EXPECT_EQ(dumper.GetNode(QStringLiteral("kodUrzedu")), QStringLiteral("1471"));
}
