#include "JpkTestSupport.h"

#include "jpkxml/XmlDocument.h"
#include "jpkxml/XmlDumper.h"
#include "jpkxml/XmlValidator.h"
#include "jpkxml/XslStylesheet.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace jpktest;

struct ParseCase {
    const char *xml;
    int line;
    const char *reasonPart;
};

class XmlLoadErrors : public ::testing::TestWithParam<ParseCase> {};

TEST_P(XmlLoadErrors, ReportReasonAndPosition) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.xml"));
    writeText(path, QString::fromUtf8(GetParam().xml));
    TXmlDocument doc;
    EXPECT_FALSE(doc.load(path));
    EXPECT_TRUE(doc.isNull());
    const TXmlParseError &e = doc.parseError();
    EXPECT_NE(e.errorCode, 0);
    EXPECT_EQ(e.line, GetParam().line);
    EXPECT_TRUE(e.reason.contains(QString::fromUtf8(GetParam().reasonPart))) << e.reason.toStdString();
    EXPECT_TRUE(
        e.positionMessage().contains(QStringLiteral(", Linia : %1, Numer znaku w linii: ").arg(e.line)));
}

INSTANTIATE_TEST_SUITE_P(Cases, XmlLoadErrors,
                         ::testing::Values(ParseCase{"to nie jest XML", 1, "Start tag expected"},
                                           ParseCase{"<a>\n<b></a>", 2, "mismatch"},
                                           ParseCase{"<a>\n  <etd:NIP>1</etd:NIP></a>", 2, "etd"},
                                           ParseCase{"<a></a><b/>", 1, "Extra content"}));

// External entities and DTDs are never fetched or expanded, whichever path
// reads the file.
TEST(XmlServices, ExternalEntitiesAreNotExpanded) {
    QTemporaryDir dir;
    const QString secret = dir.filePath(QStringLiteral("secret.txt"));
    writeText(secret, QStringLiteral("TAJNE"));
    const QString path = dir.filePath(QStringLiteral("xxe.xml"));
    writeText(path,
              QStringLiteral("<!DOCTYPE r [<!ENTITY x SYSTEM \"file://%1\">]>\n<r><a>&x;</a><b>ok</b></r>")
                  .arg(secret));
    TXmlDocument doc;
    ASSERT_TRUE(doc.load(path));
    EXPECT_FALSE(TXmlDocument::text(doc.documentElement()).contains(QStringLiteral("TAJNE")));
    TXmlDumper dumper;
    EXPECT_FALSE(dumper.Dump(path).join(QLatin1Char('\n')).contains(QStringLiteral("TAJNE")));
    EXPECT_EQ(dumper.GetNode(QStringLiteral("b")), QStringLiteral("ok"));

    // A DTD on an unreachable host does not stop or slow the load.
    const QString remote = dir.filePath(QStringLiteral("dtd.xml"));
    writeText(remote, QStringLiteral("<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/x.dtd\"><r>1</r>"));
    EXPECT_TRUE(doc.load(remote));
    QString msg;
    TXmlValidator validator(dir.path());
    EXPECT_TRUE(validator.IsStructureXMLValid(remote, msg)) << msg.toStdString();
}

TEST(XmlServices, XPathWithBoundPrefix) {
    TXmlDocument doc;
    ASSERT_TRUE(doc.load(fixture(QStringLiteral("merge/typ-rows/in-1.xml"))));
    EXPECT_TRUE(doc.selectNodes(QStringLiteral("//ns:DataOd")).empty()); // unbound prefix: no result
    doc.setSelectionNamespace(QStringLiteral("http://jpk.mf.gov.pl/wzor/2016/10/26/10261/"));
    EXPECT_EQ(TXmlDocument::text(doc.selectSingleNode(QStringLiteral("//ns:DataOd"))),
              QStringLiteral("2017-03-01"));
    EXPECT_EQ(doc.selectNodes(QStringLiteral("//ns:SprzedazWiersz")).size(), 1u);
    EXPECT_EQ(TXmlDocument::nodeName(doc.documentElement()), QStringLiteral("tns:JPK"));
}

TEST(XmlServices, BuildSaveAndReload) {
    QTemporaryDir dir;
    TXmlDocument doc;
    xmlNodePtr root = doc.createRoot(QStringLiteral("Filtr"));
    xmlNodePtr e = TXmlDocument::appendElement(root, QStringLiteral("Nazwa"));
    TXmlDocument::setAttribute(e, QStringLiteral("Value"), QStringLiteral("A & \"B\" <C>"));
    TXmlDocument::appendElement(root, QStringLiteral("Miasto"), QStringLiteral("Łódź & <okolice>"));
    const QString path = dir.filePath(QStringLiteral("out.xml"));
    ASSERT_TRUE(doc.save(path));
    EXPECT_TRUE(readText(path).startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>")));

    TXmlDocument again;
    ASSERT_TRUE(again.load(path));
    EXPECT_EQ(TXmlDocument::attribute(again.selectSingleNode(QStringLiteral("/Filtr/Nazwa")),
                                      QStringLiteral("Value")),
              QStringLiteral("A & \"B\" <C>"));
    EXPECT_EQ(TXmlDocument::text(again.selectSingleNode(QStringLiteral("/Filtr/Miasto"))),
              QStringLiteral("Łódź & <okolice>"));
}

TEST(XmlServices, XsltTransformsAndMayNotWriteFiles) {
    QTemporaryDir dir;
    const QString sheet = dir.filePath(QStringLiteral("s.xsl"));
    writeText(sheet, QStringLiteral(
                         "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                         "<xsl:output method=\"text\" encoding=\"utf-8\"/>"
                         "<xsl:template match=\"/\">Wierszy: <xsl:value-of select=\"count(//*[local-name()="
                         "'SprzedazWiersz'])\"/></xsl:template></xsl:stylesheet>"));
    TXslStylesheet xsl;
    ASSERT_TRUE(xsl.load(sheet)) << xsl.errorText().toStdString();
    TXmlDocument doc;
    ASSERT_TRUE(doc.load(fixture(QStringLiteral("merge/zero-pairs-v3/in-1.xml"))));
    EXPECT_EQ(xsl.transformToString(doc), QStringLiteral("Wierszy: 3"));

    const QString target = dir.filePath(QStringLiteral("written.txt"));
    const QString writer = dir.filePath(QStringLiteral("w.xsl"));
    writeText(
        writer,
        QStringLiteral("<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
                       "xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\">"
                       "<xsl:template match=\"/\"><exsl:document href=\"%1\" method=\"text\">x"
                       "</exsl:document></xsl:template></xsl:stylesheet>")
            .arg(target));
    TXslStylesheet bad;
    ASSERT_TRUE(bad.load(writer)) << bad.errorText().toStdString();
    EXPECT_TRUE(bad.transform(doc).isNull());
    EXPECT_FALSE(QFile::exists(target));
}
