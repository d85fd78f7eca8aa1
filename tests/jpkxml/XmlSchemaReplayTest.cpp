// The schema check on a thread of its own (TXmlSchemaReplay) must say
// exactly what the check plugged into the parser says: the same verdict,
// the same schema errors with the same lines, the same cap and count, the
// same parse error, and the same lines to the sink.
#include "JpkTestSupport.h"

#include "jpkxml/XmlSchemaStream.h"
#include "jpkxml/XmlValidator.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace jpktest;

namespace {
// Everything one run lets a caller see. A new kind of output needs a field here and a comparison
// in expectSame, or a difference in it goes unnoticed.
struct Outcome {
    TXmlSchemaStream::Result result;
    bool valid = false;
    QStringList schemaErrors;
    int schemaErrorCount = 0;
    QString parseError;
    QStringList lines;
};

// The error scope has to exist before run and be read before it ends. Its limit of 100 applies to
// the kept messages, while the count goes on beyond it.
Outcome check(const QString &file, xmlSchemaPtr schema, bool secondCore) {
    Outcome o;
    TXmlErrorScope errors(100);
    o.result = TXmlSchemaStream::run(
        file, schema,
        [&](const TXmlDumpItem &item) {
            // The three strings go in through one arg call, so a percent sign with a digit inside
            // a value is not taken for a place marker. fromUtf8 copies the bytes, so the lines
            // stay valid after the callback returns.
            o.lines << QStringLiteral("%1 %2=%3%4")
                           .arg(item.depth)
                           .arg(QString::fromUtf8(item.name.data(), qsizetype(item.name.size())),
                                QString::fromUtf8(item.value.data(), qsizetype(item.value.size())),
                                item.attribute ? QStringLiteral(" @") : QString());
            return true;
        },
        {}, &o.valid, nullptr, secondCore);
    o.schemaErrors = errors.schemaErrors();
    o.schemaErrorCount = errors.schemaErrorCount();
    o.parseError = errors.parseError().positionMessage();
    return o;
}

// Both runs use the same compiled schema, so a difference can only come from where the check runs.
// The file name goes with each comparison to tell which file failed.
void expectSame(const QString &file, TXmlValidator &validator) {
    QString ns;
    TXmlParseError pe;
    xmlSchemaPtr schema = nullptr;
    if (TXmlStream::rootElement(file, &ns, nullptr, &pe))
        schema = validator.compiledSchema(ns, false, nullptr);
    if (!schema)
        return; // no schema of its namespace: nothing runs on another thread
    const Outcome one = check(file, schema, false);
    const Outcome two = check(file, schema, true);
    const std::string name = QFileInfo(file).fileName().toStdString();
    EXPECT_EQ(one.result, two.result) << name;
    EXPECT_EQ(one.valid, two.valid) << name;
    EXPECT_EQ(one.schemaErrors, two.schemaErrors) << name;
    EXPECT_EQ(one.schemaErrorCount, two.schemaErrorCount) << name;
    EXPECT_EQ(one.parseError, two.parseError) << name;
    EXPECT_EQ(one.lines, two.lines) << name;
}
} // namespace

TEST(XmlSchemaReplay, EveryCorpusFileGetsTheSameWordsOnASecondCore) {
    const QString xsd = programSchemaDir();
    if (xsd.isEmpty())
        GTEST_SKIP() << "data/xsd holds no schema files";
    TXmlValidator validator(xsd);
    int files = 0, invalid = 0;
    QDirIterator it(fixture(QStringLiteral("schema-corpus")), {QStringLiteral("*.xml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        expectSame(f, validator);
        // Adds 1 for a true comparison; it counts by file name, not by the verdict.
        invalid += QFileInfo(f).fileName().startsWith(QLatin1String("bad-"));
        ++files;
    }
    // These limits keep the test from passing on an empty or mostly missing corpus.
    EXPECT_GT(files, 100);
    EXPECT_GT(invalid, 50);
}

// Many rows, so that the events cross many batches: errors far apart and
// more of them than the cap, an attribute value with an entity, CDATA and
// a comment, then a file cut short after its errors.
TEST(XmlSchemaReplay, LongFilesWithManyErrorsAndACutAreWordedAlike) {
    QTemporaryDir dir;
    const QString xsd = dir.filePath(QStringLiteral("xsd")) + QLatin1Char('/');
    QDir().mkpath(xsd);
    // A small schema with rules that are easy to break: Nr takes two capitals and four digits, K
    // at most two decimal places, and no element but these two may stand in a Row.
    writeText(xsd + QStringLiteral("t.xsd"), QStringLiteral(R"(<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:t" xmlns="urn:t"
           elementFormDefault="qualified">
  <xs:element name="Doc"><xs:complexType><xs:sequence>
    <xs:element name="Row" maxOccurs="unbounded"><xs:complexType><xs:sequence>
      <xs:element name="Nr"><xs:simpleType><xs:restriction base="xs:string">
        <xs:pattern value="[A-Z]{2}\d{4}"/></xs:restriction></xs:simpleType></xs:element>
      <xs:element name="K" minOccurs="0"><xs:simpleType><xs:restriction base="xs:decimal">
        <xs:fractionDigits value="2"/></xs:restriction></xs:simpleType></xs:element>
    </xs:sequence><xs:attribute name="typ" type="xs:string"/></xs:complexType></xs:element>
  </xs:sequence></xs:complexType>
    <xs:unique name="nr"><xs:selector xpath="Row"/><xs:field xpath="Nr"/></xs:unique>
  </xs:element>
</xs:schema>
)"));
    TXmlValidator validator(xsd);
    QString rows;
    for (int i = 0; i < 30000; ++i) {
        // True for i = 5, 102, 199 and so on, 310 rows in all. They get K = 1.005, one decimal
        // place too many, while row 6 gets 6.25, which is allowed.
        const bool bad = i % 97 == 5;
        rows += QStringLiteral("<Row typ=\"a&amp;b\">\n  <Nr>%1</Nr>\n  <K>%2</K>\n</Row>\n")
                    .arg(i % 401 == 7 ? QStringLiteral("XY0001")
                                      : QStringLiteral("AB%1").arg(i % 10000, 4, 10, QLatin1Char('0')))
                    .arg(bad ? QStringLiteral("1.005") : QStringLiteral("%1.25").arg(i));
        // Goes in once, early in the file: CD1234 fits the pattern although it comes as CDATA, and
        // the undeclared Q gives an error of structure rather than of value.
        if (i == 20)
            rows += QStringLiteral("<!-- uwaga --><Row><Nr><![CDATA[CD1234]]></Nr><Q/></Row>\n");
    }
    const QString whole = QStringLiteral("<Doc xmlns=\"urn:t\">\n%1</Doc>\n").arg(rows);
    const QString full = dir.filePath(QStringLiteral("full.xml"));
    writeText(full, whole);
    expectSame(full, validator);
    const QString cut = dir.filePath(QStringLiteral("cut.xml"));
    // Three quarters of the text still holds far more than 100 bad rows but no closing Doc tag, so
    // schema errors and a parse error occur in the same run.
    writeText(cut, whole.left(whole.size() * 3 / 4));
    expectSame(cut, validator);

    // expectSame would also pass if both runs found nothing, so the outcome itself is checked
    // here.
    const Outcome o = check(full, validator.compiledSchema(QStringLiteral("urn:t"), false, nullptr), true);
    EXPECT_FALSE(o.valid);
    // Exactly the limit set in check; the total below is higher, as the 310 bad amounts alone
    // exceed 300.
    EXPECT_EQ(o.schemaErrors.size(), 100);
    EXPECT_GT(o.schemaErrorCount, 300);
    EXPECT_TRUE(o.schemaErrors.first().startsWith(QStringLiteral("Linia ")))
        << o.schemaErrors.first().toStdString();
}
