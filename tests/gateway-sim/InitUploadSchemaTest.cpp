// Our InitUpload.xsd against the Ministry's: the same verdict on the
// Ministry's examples and on a table of broken metadata; and the examples
// themselves sent to the simulator.

#include "GatewaySim.h"

#include "common/TestHome.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <gtest/gtest.h>

using namespace gwsim;

namespace {
// Owns one parsed XSD. After construction the caller checks that schema is not null before asking
// for a verdict. The pointer is raw and freed in the destructor, so an instance must not be
// copied: the copy would free it a second time.
struct Schema {
    explicit Schema(const QString &file) {
        xmlSchemaParserCtxtPtr ctxt = xmlSchemaNewParserCtxt(QFile::encodeName(file).constData());
        schema = ctxt ? xmlSchemaParse(ctxt) : nullptr;
        // The parsed schema does not depend on the parser context, which can go at once; libxml2
        // accepts null here, so a failed xmlSchemaNewParserCtxt needs no branch.
        xmlSchemaFreeParserCtxt(ctxt);
    }
    ~Schema() { xmlSchemaFree(schema); }
    // 1 valid, 0 invalid, -1 not well-formed
    int verdict(const QByteArray &xml) const {
        // Parsed without the recover option, so text that is not well-formed gives a null document
        // and the verdict -1, not a repaired tree. NONET stops the parser from fetching anything
        // over the network.
        xmlDocPtr doc = xmlReadMemory(xml.constData(), int(xml.size()), "m.xml", nullptr, XML_PARSE_NONET);
        if (!doc)
            return -1;
        xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(schema);
        // Most rows are invalid on purpose; the empty handler keeps libxml2 from printing an error
        // for each of them.
        xmlSchemaSetValidStructuredErrors(
            v, [](void *, xmlErrorPtr) {}, nullptr);
        const int rc = xmlSchemaValidateDoc(v, doc);
        xmlSchemaFreeValidCtxt(v);
        xmlFreeDoc(doc);
        // libxml2 returns 0 for valid, a positive code for invalid and -1 for an internal error;
        // the last two both become 0 here.
        return rc == 0 ? 1 : 0;
    }
    xmlSchemaPtr schema = nullptr;
};

// Takes x by value, so each row starts from the same untouched metadata. All occurrences are
// replaced. The check on from matters: without it a misspelt pattern would leave the metadata
// unchanged, and the row would test nothing.
QByteArray replaced(QByteArray x, const QByteArray &from, const QByteArray &to) {
    EXPECT_TRUE(x.contains(from)) << from.constData();
    return x.replace(from, to);
}

// The n-th FileSignature's element, counted from 1.
QByteArray inPart(QByteArray x, int n, const QByteArray &from, const QByteArray &to) {
    // Each round starts one character after the previous hit: for n = 2 the first round finds part
    // 1 and the second part 2. n must not exceed the number of parts, since a miss gives -1 and
    // the next round would start again from the top.
    qsizetype at = 0;
    for (int i = 0; i < n; ++i)
        at = x.indexOf("<FileSignature>", at + 1);
    // The search runs on past the element's end, so from must occur inside the chosen part, or a
    // later one would be changed.
    const qsizetype pos = x.indexOf(from, at);
    EXPECT_GE(pos, 0) << from.constData();
    // Replaces at one position only, unlike replaced(), so the same text in the other parts stays
    // as it was.
    return x.replace(pos, from.size(), to);
}
} // namespace

TEST(GatewaySimInitUploadSchema, SameVerdictsAsThePublishedSchema) {
    const Schema ours(schemasDir() + QStringLiteral("/InitUpload.xsd"));
    ASSERT_NE(ours.schema, nullptr);
    const QString ref = TestHome::referenceDir();
    // Stays null when there is no reference folder; the comparison below is then left out and the
    // test ends as skipped.
    std::unique_ptr<Schema> official;
    if (!ref.isEmpty())
        official = std::make_unique<Schema>(ref + QStringLiteral("gateway/initupload.xsd"));

    // Parts of 512 bytes make the ZIP fall into at least two, which the rows calling inPart(m, 2,
    // ...) need. The file name must stay JPK_VAT.xml, because several rows search for it.
    const Package p = pack(uniqueDocument(), QStringLiteral("JPK_VAT.xml"), 512);
    ASSERT_GE(p.parts.size(), 2);
    const QByteArray m = metadata(p);
    const QByteArray key = p.encryptedKey.toBase64(), iv = p.iv.toBase64();
    const QByteArray sha = QCryptographicHash::hash(p.document, QCryptographicHash::Sha256).toBase64();
    // From the start tag through the end tag, whose 11 characters are added to its position. The
    // closing bracket in the pattern keeps it from matching DocumentList or DocumentType.
    const QByteArray doc =
        m.mid(m.indexOf("<Document>"), m.indexOf("</Document>") + 11 - m.indexOf("<Document>"));

    struct Row {
        const char *what;
        QByteArray xml;
        bool valid;
    };
    // Each row breaks or varies one rule of the metadata that passes as built. Some sit at a
    // limit: a file name of 5 characters passes while 3 or 52 + 4 = 56 fail, and 12345678901 is
    // too big for a 32-bit int but fits the document's length. The row for the part length puts
    // digits in front of the old ones, so 512 would become 30000000512. Ordinals 1 and 01 clash
    // because they are compared as numbers, not as text.
    const QList<Row> rows{
        {"as built", m, true},
        {"JPKAH", replaced(m, "JPK</DocumentType>", "JPKAH</DocumentType>"), true},
        {"another document type", replaced(m, "JPK</DocumentType>", "JPKX</DocumentType>"), false},
        {"another version", replaced(m, "01.02.01.20160617", "01.02.01.20160618"), false},
        {"a key one character short", replaced(m, key, key.mid(1)), false},
        {"a key mode other than ECB", replaced(m, "mode=\"ECB\"", "mode=\"CBC\""), false},
        {"a key without its padding", replaced(m, " padding=\"PKCS#1\"", ""), false},
        {"hash surrounded by blanks (a token)",
         replaced(m, sha + "</HashValue>", " " + sha + " </HashValue>"), true},
        {"hash one character long", replaced(m, sha, sha + "A"), false},
        {"SHA-1 named", replaced(m, "SHA-256", "SHA-1"), false},
        {"no DocumentList", replaced(m, doc, "").replace("<DocumentList>", "").replace("</DocumentList>", ""),
         false},
        {"two documents", replaced(m, doc, doc + doc), false},
        {"form code without systemCode", replaced(m, "systemCode=\"JPK_VAT (3)\" ", ""), false},
        {"file name of three characters",
         replaced(m, "<FileName>JPK_VAT.xml</FileName>", "<FileName>a.b</FileName>"), false},
        {"file name of five characters",
         replaced(m, "<FileName>JPK_VAT.xml</FileName>", "<FileName>a.xml</FileName>"), true},
        {"file name with a blank",
         replaced(m, "<FileName>JPK_VAT.xml</FileName>", "<FileName>JPK VAT.xml</FileName>"), false},
        {"file name with a Polish letter",
         replaced(m, "<FileName>JPK_VAT.xml</FileName>", "<FileName>JPK_ŁAD.xml</FileName>"), false},
        {"file name of 56 characters",
         replaced(m, "<FileName>JPK_VAT.xml</FileName>",
                  "<FileName>" + QByteArray(52, 'a') + ".xml</FileName>"),
         false},
        {"length beyond int, within long",
         replaced(m, QByteArray("<ContentLength>" + QByteArray::number(p.document.size())),
                  "<ContentLength>12345678901"),
         true},
        {"length not a number",
         replaced(m, QByteArray("<ContentLength>" + QByteArray::number(p.document.size())),
                  "<ContentLength>12a"),
         false},
        {"no filesNumber",
         replaced(m, QByteArray(" filesNumber=\"" + QByteArray::number(p.parts.size()) + "\""), ""), false},
        {"filesNumber 0",
         replaced(m, QByteArray("filesNumber=\"" + QByteArray::number(p.parts.size()) + "\""),
                  "filesNumber=\"0\""),
         false},
        {"split into tar", replaced(m, "type=\"split\"", "type=\"tar\""), false},
        {"no SplitZip", replaced(m, "<SplitZip type=\"split\" mode=\"zip\"/>", ""), false},
        {"AES of 128 bits", replaced(m, "size=\"256\"", "size=\"128\""), false},
        {"AES size with blanks (an int)", replaced(m, "size=\"256\"", "size=\" 256 \""), true},
        {"IV of 32 bytes", replaced(m, "bytes=\"16\"", "bytes=\"32\""), false},
        {"IV one character short", replaced(m, iv, iv.mid(1)), false},
        {"ordinal number 0", inPart(m, 1, "<OrdinalNumber>1<", "<OrdinalNumber>0<"), false},
        {"ordinal numbers 1 and 01", inPart(m, 2, "<OrdinalNumber>2<", "<OrdinalNumber>01<"), false},
        {"two parts of one name", inPart(m, 2, ".002.aes", ".001.aes"), false},
        {"part length beyond int", inPart(m, 1, "<ContentLength>", "<ContentLength>30000000"), false},
        {"part hash 25 characters", inPart(m, 1, "</HashValue>", "A</HashValue>"), false},
        {"MD5 of another name", inPart(m, 1, "algorithm=\"MD5\"", "algorithm=\"md5\""), false},
        {"no parts",
         replaced(m,
                  m.mid(m.indexOf("<FileSignature>"),
                        m.lastIndexOf("</FileSignature>") + 16 - m.indexOf("<FileSignature>")),
                  ""),
         false},
        {"AuthData", replaced(m, "</InitUpload>", "<AuthData>QUJD</AuthData></InitUpload>"), true},
        {"AuthData before DocumentList",
         replaced(m, "<DocumentList>", "<AuthData>QUJD</AuthData><DocumentList>"), false},
        {"an element of no namespace", replaced(m, "</InitUpload>", "<Extra xmlns=\"\"/></InitUpload>"),
         false},
        {"a signature in it (enveloped)",
         replaced(m, "</InitUpload>",
                  "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"/></InitUpload>"),
         false},
        {"another namespace",
         replaced(m, "xmlns=\"http://e-dokumenty.mf.gov.pl\"", "xmlns=\"http://e-dokumenty.mf.gov.pl/\""),
         false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(ours.verdict(row.xml), row.valid ? 1 : 0);
        if (official) {
            // Also compares the raw verdicts, so the two schemas must agree even where the
            // expected value in the table is mistaken.
            EXPECT_EQ(ours.verdict(row.xml), official->verdict(row.xml));
        }
    }
    // GTEST_SKIP returns from the test, so everything below may use official without a check.
    // Failures recorded in the loop above still make the test fail.
    if (!official)
        GTEST_SKIP() << "the Ministry's schema (../shared/reference/gateway/initupload.xsd) is absent: "
                        "only the expected verdicts were checked";
    const QDir examples(ref + QStringLiteral("gateway/examples"));
    const QStringList files = examples.entryList({QStringLiteral("*.xml")}, QDir::Files);
    // Without this an empty or missing folder would pass, as the loop would have nothing to check.
    ASSERT_GE(files.size(), 3);
    for (const QString &f : files) {
        SCOPED_TRACE(f.toStdString());
        const QByteArray x = readFile(examples.filePath(f));
        EXPECT_EQ(ours.verdict(x), official->verdict(x));
        // Agreement alone is not enough: two verdicts of -1 for an unreadable file would also be
        // equal. This pins the result to 0 for the signed examples and 1 for the others.
        EXPECT_EQ(ours.verdict(x),
                  f.contains(QLatin1String("xades")) ? 0 : 1); // the schema has no place for a signature
    }
}

TEST(GatewaySimInitUploadSchema, TheMinistrysExamplesMeetTheGatewaysChecks) {
    const QString ref = TestHome::referenceDir();
    if (ref.isEmpty())
        GTEST_SKIP() << "the Ministry's examples (../shared/reference/gateway/examples) are absent";
    // Each simulator gets a data folder of its own, so sessions opened on one are unknown to the
    // other.
    Simulator test({QStringLiteral("--test-mode")});
    Simulator production;
    ASSERT_TRUE(test.started() && production.started());
    const QString dir = ref + QStringLiteral("gateway/examples/");

    // The bare metadata carries no signature, and 110 is the refusal for exactly that; a fault in
    // the encoding or the XML declaration would have given a lower code.
    EXPECT_EQ(initUpload(test, readFile(dir + QStringLiteral("InitUpload.xml")))
                  .json()
                  .value(QStringLiteral("Code"))
                  .toInt(),
              110);
    // Signed in 2016 with a self-signed certificate that has since expired:
    // good enough for the test gateway when told not to check it.
    for (const char *name : {"initupload-enveloped.xades.xml", "initupload-enveloping.xades.xml"}) {
        SCOPED_TRACE(name);
        const QByteArray signedExample = readFile(dir + QLatin1String(name));
        // The default query switches the check for a qualified signature off. The same example can
        // be sent again below because no session is finished here, and only a processed document
        // makes a later one a duplicate.
        const Answer a = initUpload(test, signedExample);
        EXPECT_EQ(a.status, 200) << a.body.constData();
        EXPECT_EQ(a.json().value(QStringLiteral("RequestToUploadFileList")).toArray().size(), 2);
        // An enveloping signature counts as a trusted profile's, which is
        // not qualified; an enveloped one must be.
        const int unqualified = QLatin1String(name).contains(QLatin1String("enveloping")) ? 0 : 135;
        // An empty query leaves the check on. An accepted answer has no Code, which toInt() reads
        // as 0, so 0 stands for acceptance.
        EXPECT_EQ(initUpload(test, signedExample, QString()).json().value(QStringLiteral("Code")).toInt(),
                  unqualified);
        // Here the query asks for no check, yet the expected code is the same: outside test mode
        // the request to skip it has no effect.
        EXPECT_EQ(initUpload(production, signedExample).json().value(QStringLiteral("Code")).toInt(),
                  unqualified);
    }
}
