/*
 * Exercises the XML layer on temporary files and shared fixtures: DOM loading and saving, the
 * streaming validator, the dumper, finder and joiner, and XSLT style sheets. Much of it concerns
 * refusals: the same bad bytes go through several readers, and the error code, sentence, line and
 * leftover output of each are checked. The rest covers XPath with a bound prefix, a save and
 * reload round trip, and transforms that may not write files. Tests share no state; each builds
 * its own documents and, where it writes, its own directory, and an input is written before a
 * reader opens it.
 */
#include "JpkTestSupport.h"

#include "jpkxml/XmlDocument.h"
#include "jpkxml/XmlDumper.h"
#include "jpkxml/XmlFinder.h"
#include "jpkxml/XmlJoiner.h"
#include "jpkxml/XmlValidator.h"
#include "jpkxml/XslStylesheet.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace jpktest;

// One malformed input and the 1-based line its error must be reported on. reasonPart is matched as
// a fragment of libxml2's English text, so the rest of the wording is left open.
struct ParseCase {
    const char *xml;
    int line;
    const char *reasonPart;
};

class XmlLoadErrors : public ::testing::TestWithParam<ParseCase> {};

// A failed load must leave the document null and still answer parseError(), so both are checked on
// the same object after load() has returned false.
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
    // The line number expected in the message is e.line itself, so the sentence and the struct
    // have to agree. The expected text stops before the character number, which is left unchecked.
    EXPECT_TRUE(
        e.positionMessage().contains(QStringLiteral(", Linia : %1, Numer znaku w linii: ").arg(e.line)));
}

// The expected lines follow from the newlines in the text: in the second case the end tag that
// fails to close b stands after the newline, hence 2. The etd case has balanced tags and breaks
// only the namespace rules, because its prefix is never declared; load() has to refuse that too.
INSTANTIATE_TEST_SUITE_P(Cases, XmlLoadErrors,
                         ::testing::Values(ParseCase{"to nie jest XML", 1, "Start tag expected"},
                                           ParseCase{"<a>\n<b></a>", 2, "mismatch"},
                                           ParseCase{"<a>\n  <etd:NIP>1</etd:NIP></a>", 2, "etd"},
                                           ParseCase{"<a></a><b/>", 1, "Extra content"}));

namespace {
// A JPK_VAT(3) head whose company name comes from an entity.
QString hostileJpk(const QString &doctype, const QString &name) {
    // The XML declaration ends in a newline, so the doctype is the second line and the root starts
    // on the third. The style sheet step of the test below cuts the text by these lines, so a
    // doctype passed in here must not contain a line break.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + doctype +
           QStringLiteral(
               "\n<JPK xmlns=\"http://jpk.mf.gov.pl/wzor/2017/11/13/1113/\"><Naglowek>"
               "<KodFormularza kodSystemowy=\"JPK_VAT (3)\" wersjaSchemy=\"1-1\">JPK_VAT</KodFormularza>"
               "<WariantFormularza>3</WariantFormularza></Naglowek><Podmiot1><NIP>5261040828</NIP>"
               "<PelnaNazwa>") +
           name + QStringLiteral("</PelnaNazwa></Podmiot1></JPK>\n");
}
} // namespace

// A document type declaration is refused by every path that reads XML,
// before any entity it declares is read: a 100 KB file whose entity is used
// 20,000 times would otherwise expand to 400 MB, and an entity can change
// the text a file seems to hold.
TEST(XmlServices, DocumentTypeDeclarationsAreRefusedEverywhere) {
    QTemporaryDir dir;
    // The target of the external entity really exists, so a reader that resolved the entity would
    // get text back and not a missing-file error that could pass for a refusal.
    const QString secret = dir.filePath(QStringLiteral("secret.txt"));
    writeText(secret, QStringLiteral("TAJNE"));
    struct Kind {
        const char *name;
        QString text;
    };
    const QString big(20000, QLatin1Char('x'));
    QString manyAttributes;
    // Attribute names run from a0 to a299999 and never repeat. A repeated name would itself break
    // well-formedness and give a reader a second reason to fail.
    for (int i = 0; i < 300000; ++i)
        manyAttributes += QStringLiteral(" a%1=\"1\"").arg(i);
    // Three kinds use their entity in the company name and three use none, so the declaration
    // alone has to be enough for a refusal.
    const Kind kinds[] = {
        {"internal entity", hostileJpk(QStringLiteral("<!DOCTYPE JPK [<!ENTITY n \"Firma\">]>"),
                                       QStringLiteral("&n; Sp. z o.o."))},
        {"quadratic expansion", hostileJpk(QStringLiteral("<!DOCTYPE JPK [<!ENTITY e \"%1\">]>").arg(big),
                                           QStringLiteral("&e;").repeated(20000))},
        {"external entity",
         hostileJpk(QStringLiteral("<!DOCTYPE JPK [<!ENTITY x SYSTEM \"file://%1\">]>").arg(secret),
                    QStringLiteral("&x;"))},
        {"external subset", hostileJpk(QStringLiteral("<!DOCTYPE JPK SYSTEM \"http://127.0.0.1:9/x.dtd\">"),
                                       QStringLiteral("Firma"))},
        {"bare doctype", hostileJpk(QStringLiteral("<!DOCTYPE JPK>"), QStringLiteral("Firma"))},
        // The root is never parsed by the check that finds the declaration.
        {"before a root of 300,000 attributes",
         hostileJpk(QStringLiteral("<!DOCTYPE JPK>"), QStringLiteral("Firma"))
             .replace(QStringLiteral("<JPK xmlns"), QStringLiteral("<JPK%1 xmlns").arg(manyAttributes))},
    };
    const QString sheetHead =
        QStringLiteral("<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">");
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.name);
        const QString path = dir.filePath(QStringLiteral("hostile.xml"));
        writeText(path, k.text);
        // Both halves are needed: the code shows that the refusal was deliberate and not some
        // other parse error, and the message shows that the user is told about the DOCTYPE.
        auto refused = [](const TXmlParseError &e) {
            return e.errorCode == TXmlParseError::kDoctypeRefused && e.positionMessage().contains("DOCTYPE");
        };

        TXmlDocument doc; // DOM, from a file and from memory (gateway answers)
        EXPECT_FALSE(doc.load(path));
        EXPECT_TRUE(refused(doc.parseError())) << doc.parseError().positionMessage().toStdString();
        EXPECT_FALSE(doc.loadXML(k.text.toUtf8()));
        EXPECT_TRUE(refused(doc.parseError()));

        // The structure check and the full check must both stop at the declaration. For the full
        // check the heading matters: the refusal counts as a structure error, not as a mismatch
        // with the schema.
        TXmlValidator validator(programSchemaDir()); // streaming reader
        QString msg;
        EXPECT_FALSE(validator.IsStructureXMLValid(path, msg));
        EXPECT_TRUE(msg.contains("DOCTYPE")) << msg.toStdString();
        EXPECT_FALSE(validator.parseXML(path, msg));
        EXPECT_TRUE(msg.startsWith(QStringLiteral("Błędna struktura XML"))) << msg.toStdString();

        // These readers are judged by their results alone. In the kinds without an entity
        // PelnaNazwa holds plain text, so an empty answer there means the file was refused, not
        // that the value was absent.
        TXmlDumper dumper;
        EXPECT_TRUE(dumper.Dump(path).isEmpty());
        TXmlFinder finder;
        EXPECT_TRUE(finder.GetNodeValue(path, QStringLiteral("PelnaNazwa")).isEmpty());
        TXmlJoiner joiner;
        QStringList lines;
        EXPECT_FALSE(
            joiner.JoinXML({path}, lines, QString(), QString(), dir.filePath(QStringLiteral("j.xml"))));
        // A refused join must not leave a partial file behind. The directory is shared by all
        // kinds, so a j.xml left by one pass would fail the later passes as well.
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("j.xml"))));

        // Style sheets, loaded and included.
        const QString sheet = dir.filePath(QStringLiteral("s.xsl"));
        // section() with 0 and 1 takes the first two lines, the XML declaration and the doctype,
        // and a style sheet root follows in place of the JPK one. The 300,000 attributes sit on
        // the third line and are not carried over.
        writeText(sheet, k.text.section(QLatin1Char('\n'), 0, 1) + QLatin1Char('\n') + sheetHead +
                             QStringLiteral("</xsl:stylesheet>"));
        TXslStylesheet xsl;
        EXPECT_FALSE(xsl.load(sheet));
        EXPECT_TRUE(xsl.errorText().contains("DOCTYPE")) << xsl.errorText().toStdString();
        const QString including = dir.filePath(QStringLiteral("i.xsl"));
        // This sheet has no doctype of its own. Its load can fail only through s.xsl, found by the
        // relative href in the same directory, so the refusal has to cover included sheets too.
        writeText(including, sheetHead + QStringLiteral("<xsl:include href=\"s.xsl\"/></xsl:stylesheet>"));
        EXPECT_FALSE(TXslStylesheet().load(including));
    }
}

namespace {
// The fixture with a bare "&" in the company name and 11 MB of its sale
// rows after the subject, with no ";" after it.
QByteArray ampersandBeforeRows(QByteArray jpk) {
    // The order matters. The first replace turns each &amp; into i, which also removes its
    // semicolon; the second then puts a bare & into the company name only. The other way round, a
    // name written with &amp; would not match yet. The array came in by value, so the caller's
    // copy stays intact.
    jpk.replace("&amp;", "i").replace("Łącz i Syn", "Łącz & Syn");
    const qsizetype from = jpk.indexOf("<SprzedazWiersz>"), to = jpk.indexOf("<SprzedazCtrl>");
    const QByteArray rows = jpk.mid(from, to - from);
    // Integer division gives whole copies, so the inserted text stays at or just under 11,000,000
    // bytes: a slice of 3,000 bytes would be repeated 3,666 times, making 10,998,000. It goes in
    // after the ampersand and so does not move the line of the error.
    return jpk.insert(from, rows.repeated(11000000 / rows.size()));
}
} // namespace

// A file that does not parse is reported by its first error, in a Polish
// sentence with the line and column, libxml2's own text after it; the
// streaming check and the DOM load say the same.
TEST(XmlServices, FirstParseErrorInPolishWithPosition) {
    QTemporaryDir dir;
    const QByteArray jpk = readText(fixture(QStringLiteral("documents/v3-a.xml"))).toUtf8();
    // The sentence must open the DOM message and appear somewhere in the validator's, which has a
    // heading in front of it. The line must be named in both.
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *sentence;
        int line;
    };
    // Adding 4 to the offset of <K_19> keeps just "<K_1", so that file ends inside a tag name,
    // while the case before it ends between two elements. In the encoding case the byte 0xB1
    // follows a space: it is a UTF-8 continuation byte with no lead byte, so the text cannot be
    // decoded.
    const Case cases[] = {
        {"truncated", jpk.left(jpk.indexOf("<ZakupWiersz>")), "Plik jest niekompletny (urwany)", 45},
        {"truncated in a tag", jpk.left(jpk.indexOf("<K_19>") + 4), "Plik jest niekompletny (urwany)", 24},
        {"text", "To jest zwykły tekst, nie JPK.\n", "To nie jest dokument XML", 1},
        {"empty", "", "Plik jest pusty", 1},
        {"encoding", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<JPK>Gdańsk \xb1\xe6</JPK>",
         "Złe kodowanie znaków", 2},
        {"bad character", "<?xml version=\"1.0\"?>\n<JPK>\n<A>x\x01</A></JPK>",
         "Plik zawiera znak niedozwolony", 3},
        {"ampersand", "<JPK>\n<A>Kowalski & Syn</A></JPK>", "Znak „&” w tekście", 2},
        {"mismatch", "<JPK>\n<A>x</B></JPK>", "Znacznik zamykający nie pasuje", 2},
        {"second root", "<JPK/>\n<JPK/>", "Za zamknięciem elementu głównego", 2},
        // Megabytes of rows after it and no ";" anywhere: the parser used to
        // wait for one to 10 MB and then name no cause.
        {"ampersand before megabytes", ampersandBeforeRows(jpk), "Znak „&” w tekście", 14},
    };
    // One validator serves all the cases, so an error kept from one file would show up in the
    // report on the next.
    TXmlValidator validator(programSchemaDir());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("f.xml"));
        QFile f(path);
        // The bytes are written raw because the encoding case is not valid UTF-8 and would not
        // survive a trip through QString. Truncate keeps the tail of a longer earlier case out of
        // the file, and close() flushes the data before the readers open the path.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        const QString sentence = QString::fromUtf8(c.sentence);
        const QString where = QStringLiteral("(linia %1, znak ").arg(c.line);

        QString msg;
        EXPECT_FALSE(validator.parseXML(path, msg));
        EXPECT_TRUE(msg.startsWith(QStringLiteral("Błędna struktura XML\r\n"))) << msg.toStdString();
        EXPECT_TRUE(msg.contains(sentence)) << msg.toStdString();
        EXPECT_TRUE(msg.contains(where)) << msg.toStdString();
        EXPECT_TRUE(msg.contains(QStringLiteral(". Szczegóły: "))) << msg.toStdString();

        TXmlDocument doc;
        EXPECT_FALSE(doc.load(path));
        const QString dom = doc.parseError().positionMessage();
        EXPECT_TRUE(dom.startsWith(sentence)) << dom.toStdString();
        EXPECT_TRUE(dom.contains(where)) << dom.toStdString();
    }
}

// Far into a large file (past the blocks a check reads at a time) the
// streaming check still names the error, its line and its character exactly
// as the DOM load does.
TEST(XmlServices, ParseErrorsDeepInALargeFileMatchTheDomLoad) {
    QTemporaryDir dir;
    const QByteArray jpk = readText(fixture(QStringLiteral("documents/v3-a.xml"))).toUtf8();
    const qsizetype rowsAt = jpk.indexOf("<SprzedazWiersz>"), rowsEnd = jpk.indexOf("<SprzedazCtrl>");
    // indexOf() gives -1 for a marker that is not there. Stopping here keeps the slices below from
    // being cut at wrong offsets.
    ASSERT_GT(rowsAt, 0);
    ASSERT_GT(rowsEnd, rowsAt);
    QByteArray big = jpk.left(rowsAt);
    for (int i = 0; i < 2000; ++i)
        big += jpk.mid(rowsAt, rowsEnd - rowsAt);
    big += jpk.mid(rowsEnd);
    ASSERT_GT(big.size(), 300000);
    // The search starts two thirds into the text: with 3,000,000 bytes it would begin at 2,000,000
    // and take the next <K_19> from there.
    const qsizetype deep = big.indexOf("<K_19>", big.size() * 2 / 3);
    // Offsets count from deep, and <K_19> is 6 bytes long. In the first case it grows to 7, so
    // deep + 10 puts the wrong end tag 3 bytes into the value. The second keeps only "<K_". The
    // last two insert one byte straight after the tag. Each case starts from its own copy, so big
    // stays as it was.
    const QByteArray cases[] = {
        QByteArray(big).replace(deep, 6, "<K_19 >").insert(deep + 10, "</K_20>"), // mismatch
        big.left(deep + 3),                                                       // cut short in a tag
        QByteArray(big).insert(deep + 6, "\x01"),                                 // a control character
        QByteArray(big).insert(deep + 6, "\xc5"),                                 // half a character
    };
    TXmlValidator validator(programSchemaDir());
    for (const QByteArray &bytes : cases) {
        const QString path = dir.filePath(QStringLiteral("f.xml"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        TXmlDocument doc;
        EXPECT_FALSE(doc.load(path));
        // The sentence with the line and the character; libxml2's own words
        // after it may differ between its two parsers.
        const QString dom = doc.parseError().positionMessage().section(QStringLiteral(". Szczegóły: "), 0, 0);
        QString msg;
        EXPECT_FALSE(validator.parseXML(path, msg));
        // The separator is part of the text searched for, so the position must end at the same
        // place: a streaming message with further digits in its character number would not match.
        EXPECT_TRUE(msg.contains(dom + QStringLiteral(". Szczegóły: "))) << msg.toStdString() << "\n"
                                                                         << dom.toStdString();
    }
}

TEST(XmlServices, XPathWithBoundPrefix) {
    TXmlDocument doc;
    ASSERT_TRUE(doc.load(fixture(QStringLiteral("merge/typ-rows/in-1.xml"))));
    EXPECT_TRUE(doc.selectNodes(QStringLiteral("//ns:DataOd")).empty()); // unbound prefix: no result
    // Only the URI is passed, and the queries reach it as ns. The file itself writes the prefix
    // tns, as the last check shows, so a query's prefix need not be the document's; the URI is
    // what has to match.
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
    // The value holds the characters that need escaping in an attribute, and Miasto below does the
    // same for element text with Polish letters added. Callers pass plain text and must get plain
    // text back.
    TXmlDocument::setAttribute(e, QStringLiteral("Value"), QStringLiteral("A & \"B\" <C>"));
    TXmlDocument::appendElement(root, QStringLiteral("Miasto"), QStringLiteral("Łódź & <okolice>"));
    const QString path = dir.filePath(QStringLiteral("out.xml"));
    ASSERT_TRUE(doc.save(path));
    EXPECT_TRUE(readText(path).startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>")));

    // Reading into a second document makes the values come from the saved file and not from the
    // tree still held by doc.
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
    // Text output leaves nothing but the sentence in the result. local-name() matches the rows in
    // whatever namespace the document uses, so the sheet need not declare one.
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
    // The sheet is well formed, so it must load; the ban applies when it runs. Checking this first
    // shows that the null result below comes from the transform and not from a sheet that was
    // never loaded.
    ASSERT_TRUE(bad.load(writer)) << bad.errorText().toStdString();
    EXPECT_TRUE(bad.transform(doc).isNull());
    // Both outcomes matter: the transform fails as a whole, and nothing has been written by the
    // time it does. The target lies in the directory where the sheets were just saved, so a
    // missing file is not a matter of a wrong path.
    EXPECT_FALSE(QFile::exists(target));
}
