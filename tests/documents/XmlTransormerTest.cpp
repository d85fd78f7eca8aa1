// The transformer: its five forms, the error page, the common style, the
// case-blind style sheet lookup, the safety of the style sheets and the
// exact decimal functions.
#include "XsltTestSupport.h"

#include "documents/XmlTransormer.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Runs the transformer against small style sheets and XML written on the spot, and compares the
// HTML that comes back. A SheetFolder makes the sheets from kSheetHead and a template body,
// xmlFrom parses the input, and TransformXMLToHTML brings the two together. ExtractBody then cuts
// out the part of the page a test looks at. Failures are expected as error pages, not as
// exceptions, so those tests look inside the returned page. The folder must outlive the
// transforms, because the sheets are named by path and read from its files.
const char *kSheetHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"\n"
    "    xmlns:tal=\"urn:taliron:xslt\" xmlns:exsl=\"http://exslt.org/common\"\n"
    "    extension-element-prefixes=\"exsl\" exclude-result-prefixes=\"tal\">\n"
    "<xsl:output method=\"html\" encoding=\"UTF-8\"/>\n";

// A folder of small style sheets; each writes a page whose body is its text.
class SheetFolder {
public:
    SheetFolder() { EXPECT_TRUE(dir_.isValid()); }
    QString path(const QString &name) const { return dir_.filePath(name); }
    // A sheet whose one template matches the root with this body.
    QString add(const QString &name, const QString &rootTemplateBody) {
        // The body is joined with + and not through arg(), so a % sign in a template stays as it
        // is. It is pasted in as markup and must keep the sheet well-formed.
        write(name, QString::fromUtf8(kSheetHead) + QStringLiteral("<xsl:template match=\"/\">") +
                        rootTemplateBody + QStringLiteral("</xsl:template></xsl:stylesheet>\n"));
        return path(name);
    }
    // The text goes in unescaped, so it must be well-formed too. The body tag has no attributes
    // because ExtractBody gives an empty string for one that has (see BodyAndPage).
    QString addPage(const QString &name, const QString &bodyText) {
        return add(name,
                   QStringLiteral("<html><head><title>t</title></head><body>%1</body></html>").arg(bodyText));
    }
    // Returns void because ASSERT_TRUE leaves the function with a plain return. A failed open ends
    // this write alone; add() still hands back the path and the test goes on.
    void write(const QString &name, const QString &text) {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }

private:
    // Deletes the folder and its files when the SheetFolder goes, so paths from add() are good for
    // the life of the object.
    QTemporaryDir dir_;
};

// The literals have no XML declaration, so the parser takes their bytes as UTF-8. Malformed text
// fails the test but still yields a document.
TXmlDocument xmlFrom(const QByteArray &text) {
    TXmlDocument doc;
    EXPECT_TRUE(doc.loadXML(text));
    return doc;
}

// What is left of the block in writeCommonStyle() once tabs, carriage returns and line feeds are
// gone; the spaces inside the rule stay. The two must be changed together.
const QString kStyle = QStringLiteral("<style type=\"text/css\">body { color: #010203; }</style>");

// Must run before the transform in a test that expects the style, which is looked up under this
// fixed name in the folder of the sheet. The tabs and CRLF line ends are what the reader has to
// strip; without them the comparison with kStyle would prove little.
void writeCommonStyle(SheetFolder &folder) {
    folder.write(QStringLiteral("common-style.xsl"),
                 QStringLiteral("<?xml version=\"1.0\"?>\r\n<xsl:stylesheet version=\"1.0\" "
                                "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\r\n"
                                "\t<xsl:template name=\"Style\">\r\n\t\t<style type=\"text/css\">\r\n"
                                "\t\t\tbody { color: #010203; }\r\n\t\t</style>\r\n\t</xsl:template>\r\n"
                                "</xsl:stylesheet>\r\n"));
}

} // namespace

// The parser turns the entity into a plain ampersand and the HTML output escapes it again, so it
// shows as &amp; in the body. The Polish letters stay letters, because the output encoding is
// UTF-8.
TEST(XmlTransormerTest, Form3GivesTheWholeOutputOfTheSheet) {
    SheetFolder folder;
    const QString sheet = folder.add(
        QStringLiteral("a.xsl"), QStringLiteral("<html><body><xsl:value-of select=\"/r/v\"/></body></html>"));
    TXmlTransormer t;
    const QString html = t.TransformXMLToHTML(xmlFrom("<r><v>wartość &amp; więcej</v></r>"), sheet);
    EXPECT_EQ(TXmlTransormer::ExtractBody(html), QStringLiteral("wartość &amp; więcej"));
    EXPECT_TRUE(html.startsWith(QStringLiteral("<html>")));
}

// The file is stored in lower case and asked for in other spellings. On a file system that itself
// ignores case the transforms would succeed anyway; the last check still requires the name as
// stored, not as asked.
TEST(XmlTransormerTest, StyleSheetsAreFoundWithoutRegardToLetterCase) {
    SheetFolder folder;
    folder.addPage(QStringLiteral("jpk-head.xsl"), QStringLiteral("nagłówek"));
    TXmlTransormer t;
    const TXmlDocument doc = xmlFrom("<r/>");
    for (const QString &name : {QStringLiteral("jpk-Head.xsl"), QStringLiteral("JPK-HEAD.XSL")}) {
        EXPECT_EQ(TXmlTransormer::ExtractBody(t.TransformXMLToHTML(doc, folder.path(name))),
                  QStringLiteral("nagłówek"))
            << name.toStdString();
        EXPECT_NE(t.GetXSLDocument(folder.path(name)), nullptr);
    }
    EXPECT_EQ(TXmlTransormer::FindStyleSheet(folder.path(QStringLiteral("Jpk-head.xsl"))),
              folder.path(QStringLiteral("jpk-head.xsl")));
}

TEST(XmlTransormerTest, CommonStyleIsTheStyleBlockWithoutTabsAndLineBreaks) {
    SheetFolder folder;
    writeCommonStyle(folder);
    const QString sheet = folder.addPage(QStringLiteral("a.xsl"), QStringLiteral("x"));
    TXmlTransormer t;
    EXPECT_TRUE(t.Style.isEmpty());
    t.TransformXMLToHTML(xmlFrom("<r/>"), sheet);
    EXPECT_EQ(t.Style, kStyle);

    // The program's own file: one block, no tab, no line break.
    const QString own = TXmlTransormer::ReadCommonStyle(xslttest::sheetsDir());
    EXPECT_TRUE(own.startsWith(QStringLiteral("<style")));
    EXPECT_TRUE(own.endsWith(QStringLiteral("</style>")));
    EXPECT_FALSE(own.contains(QLatin1Char('\t')) || own.contains(QLatin1Char('\n')) ||
                 own.contains(QLatin1Char('\r')));
    // Every class of the error page is styled.
    for (const char *cls :
         {".tlo-naglowek", ".normalna2", ".tytul-sekcja-blok1", ".tytul-sekcja-blok-text", ".normalna ",
          ".opis-pozycji2", ".pozycja ", ".wartosc-pozycji-text", ".tlo-VAT-7"})
        EXPECT_TRUE(own.contains(QLatin1String(cls))) << cls;
}

// A folder without common-style.xsl is no error: the transform still gives its page and Style
// stays empty. The error page then has its META on the line right after the head tag, with nothing
// in between.
TEST(XmlTransormerTest, MissingCommonStyleLeavesPagesWithoutIt) {
    SheetFolder folder;
    const QString sheet = folder.addPage(QStringLiteral("a.xsl"), QStringLiteral("x"));
    TXmlTransormer t;
    EXPECT_EQ(TXmlTransormer::ExtractBody(t.TransformXMLToHTML(xmlFrom("<r/>"), sheet)), QStringLiteral("x"));
    EXPECT_TRUE(t.Style.isEmpty());
    EXPECT_TRUE(t.ErrorPage(QStringLiteral("m")).contains(QStringLiteral("<head>\r\n<META")));
}

// The parts are joined without a separator, except for an empty paragraph after the second: A, B,
// paragraph, C. With two sheets the paragraph is still there and the div closes right after it.
// The comparison is exact, down to the lower-case meta tag, which differs from the META that
// WrapPage writes.
TEST(XmlTransormerTest, Form4JoinsTheBodiesIntoOneVat7Block) {
    SheetFolder folder;
    writeCommonStyle(folder);
    const QStringList sheets = {folder.addPage(QStringLiteral("a.xsl"), QStringLiteral("A")),
                                folder.addPage(QStringLiteral("b.xsl"), QStringLiteral("B")),
                                folder.addPage(QStringLiteral("c.xsl"), QStringLiteral("C"))};
    TXmlTransormer t;
    const TXmlDocument doc = xmlFrom("<r/>");
    EXPECT_EQ(t.TransformXMLToHTML(doc, sheets),
              QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html\">") +
                  kStyle +
                  QStringLiteral("</head><body><p><br/> </p><div class=\"tlo-VAT-7\">AB<p><br/></p>C</div>"
                                 "</body></html>"));
    // Two parts: the block is still closed.
    EXPECT_TRUE(t.TransformXMLToHTML(doc, sheets.mid(0, 2))
                    .contains(QStringLiteral("<div class=\"tlo-VAT-7\">AB<p><br/></p></div></body>")));
    // One sheet: form 3's page as it is.
    EXPECT_EQ(t.TransformXMLToHTML(doc, QStringList{sheets.first()}),
              t.TransformXMLToHTML(doc, sheets.first()));
}

// One part with the lower-case word is enough to replace the whole joined page. The search minds
// letter case: "Błąd" with a capital, the form the error page itself uses, does not trigger it.
TEST(XmlTransormerTest, Form4TurnsAPartSayingBladIntoTheLowMemoryPage) {
    SheetFolder folder;
    const QStringList lower = {folder.addPage(QStringLiteral("a.xsl"), QStringLiteral("A")),
                               folder.addPage(QStringLiteral("b.xsl"), QStringLiteral("wystąpił błąd"))};
    const QStringList capital = {lower.first(),
                                 folder.addPage(QStringLiteral("c.xsl"), QStringLiteral("Błąd"))};
    TXmlTransormer t;
    const TXmlDocument doc = xmlFrom("<r/>");
    const QString page = t.TransformXMLToHTML(doc, lower);
    EXPECT_TRUE(page.contains(TXmlTransormer::LowMemoryMessage()));
    EXPECT_FALSE(page.contains(QStringLiteral("tlo-VAT-7")));
    EXPECT_FALSE(t.TransformXMLToHTML(doc, capital).contains(TXmlTransormer::LowMemoryMessage()));
}

// What a viewer and a stored fragment get from the error page: the common
// style in its head, a body whose only text is the heading, "Błąd" and the
// message (escaped), and Windows line ends with none after the last line.
TEST(XmlTransormerTest, ErrorPageCarriesTheStyleAndTheEscapedMessage) {
    TXmlTransormer t;
    t.Style = kStyle;
    const QString page = t.ErrorPage(QStringLiteral("Plik <x> & \"y\""));

    const qsizetype style = page.indexOf(kStyle);
    // indexOf gives -1 for text that is not there, so a missing style fails this check and a
    // missing closing head tag fails the next.
    EXPECT_GT(style, page.indexOf(QStringLiteral("<head>")));
    EXPECT_LT(style, page.indexOf(QStringLiteral("</head>")));

    const QString body = TXmlTransormer::ExtractBody(page);
    EXPECT_TRUE(body.contains(QStringLiteral("Plik &lt;x&gt; &amp; \"y\"")));
    QString text = body;
    // Each tag becomes a blank, so words from neighbouring elements do not run together, and
    // simplified() folds the blanks. The escaped message holds no angle bracket and passes through
    // whole.
    text.replace(QRegularExpression(QStringLiteral("<[^>]*>")), QStringLiteral(" "));
    EXPECT_EQ(text.simplified(),
              QStringLiteral("Tworzenie podglądu nie powiodło się Błąd Plik &lt;x&gt; &amp; \"y\""));
    // The quotation marks around normalna and pozycja demand the whole attribute value; without
    // them normalna2 would pass for normalna.
    for (const char *cls : {"tlo-naglowek", "normalna2", "tytul-sekcja-blok1", "tytul-sekcja-blok-text",
                            "\"normalna\"", "opis-pozycji2", "\"pozycja\"", "wartosc-pozycji-text"})
        EXPECT_TRUE(body.contains(QLatin1String(cls))) << cls;

    EXPECT_EQ(page.count(QLatin1Char('\n')), page.count(QStringLiteral("\r\n")));
    EXPECT_TRUE(page.endsWith(QStringLiteral("</html>")));
}

TEST(XmlTransormerTest, OnlyMessagesOfExhaustedMemoryBecomeTheLowMemoryMessage) {
    struct Case {
        const char *message;
        bool lowMemory;
    };
    // The fifth message shares "failed" with the second and third and has "out" inside two folder
    // names, so neither word alone may decide.
    const Case cases[] = {
        {"xmlXPathCompOpEval: Out of memory", true},
        {"Memory allocation failed : building node", true},
        {"xsltNewTransformContext : malloc failed", true},
        {"Za mało miejsca w magazynie, aby przetworzyć to polecenie", true},
        {"failed to load \"/home/scout/output/jpk-head.xsl\"", false},
        {"Niepoprawny Plik JPK", false},
    };
    TXmlTransormer t;
    for (const Case &c : cases) {
        const QString page = t.ErrorPage(QString::fromUtf8(c.message));
        EXPECT_EQ(page.contains(TXmlTransormer::LowMemoryMessage()), c.lowMemory) << c.message;
    }
}

// Covers the stages at which a run can stop: a sheet that is missing, malformed or ends itself
// through xsl:message, and an input that is malformed or missing. The same transformer serves them
// all, and the good file at the end shows that it still works afterwards.
TEST(XmlTransormerTest, FailuresBecomeErrorPages) {
    SheetFolder folder;
    const QString good = folder.addPage(QStringLiteral("good.xsl"), QStringLiteral("ok"));
    folder.write(QStringLiteral("broken.xsl"), QStringLiteral("<xsl:stylesheet version=\"1.0\""));
    const QString failing =
        folder.add(QStringLiteral("failing.xsl"),
                   QStringLiteral("<xsl:message terminate=\"yes\">arkusz przerwał pracę</xsl:message>"));
    folder.write(QStringLiteral("bad.xml"), QStringLiteral("<r><unclosed></r>"));
    folder.write(QStringLiteral("good.xml"), QStringLiteral("<r/>"));
    TXmlTransormer t;
    // The error page up to its message, as the transformer makes it.
    const QString marker = QStringLiteral("@@");
    // section() keeps what stands before the marker, which is the start of the body that error
    // pages share whatever their message.
    const QString heading = TXmlTransormer::ExtractBody(t.ErrorPage(marker)).section(marker, 0, 0);
    // An empty heading would make each contains(heading) below true, so the test stops here
    // instead.
    ASSERT_FALSE(heading.isEmpty());
    const TXmlDocument doc = xmlFrom("<r/>");

    const QString missing = t.TransformXMLToHTML(doc, folder.path(QStringLiteral("brak.xsl")));
    EXPECT_TRUE(missing.contains(heading));
    EXPECT_TRUE(missing.contains(QStringLiteral("brak.xsl")));
    EXPECT_TRUE(t.TransformXMLToHTML(doc, folder.path(QStringLiteral("broken.xsl"))).contains(heading));
    EXPECT_TRUE(t.TransformXMLToHTML(doc, failing).contains(heading));

    const QString notJpk = t.TransformXMLToHTML(folder.path(QStringLiteral("bad.xml")), good);
    // The message names the file without its folder, and its line break comes through as a tag,
    // not escaped.
    EXPECT_TRUE(notJpk.contains(QStringLiteral(">Niepoprawny Plik JPK<br>bad.xml: ")));
    const QString none =
        t.TransformXMLToHTML(folder.path(QStringLiteral("none.xml")), QStringList{good, good});
    // Two sheets but one heading: a failed input gives a single error page, not one per part.
    EXPECT_EQ(none.count(heading), 1);
    EXPECT_TRUE(none.contains(QStringLiteral("Niepoprawny Plik JPK<br>none.xml: plik nie istnieje")));
    // Form 1 and 2 on a good file.
    EXPECT_EQ(
        TXmlTransormer::ExtractBody(t.TransformXMLToHTML(folder.path(QStringLiteral("good.xml")), good)),
        QStringLiteral("ok"));
    EXPECT_TRUE(t.TransformXMLToHTML(folder.path(QStringLiteral("good.xml")), QStringList{good, good})
                    .contains(QStringLiteral("okok")));
}

TEST(XmlTransormerTest, Form5ReusesOneLoadedSheet) {
    SheetFolder folder;
    const QString sheet = folder.add(
        QStringLiteral("a.xsl"), QStringLiteral("<html><body><xsl:value-of select=\"/r\"/></body></html>"));
    TXmlTransormer t;
    std::unique_ptr<TXslStylesheet> xsl = t.GetXSLDocument(sheet);
    ASSERT_NE(xsl, nullptr);
    // The second run must show 2 and not 1: the sheet may carry nothing over from one document to
    // the next.
    EXPECT_EQ(TXmlTransormer::ExtractBody(t.TransformXMLToHTML(xmlFrom("<r>1</r>"), *xsl)),
              QStringLiteral("1"));
    EXPECT_EQ(TXmlTransormer::ExtractBody(t.TransformXMLToHTML(xmlFrom("<r>2</r>"), *xsl)),
              QStringLiteral("2"));

    std::unique_ptr<TXslStylesheet> none = t.GetXSLDocument(folder.path(QStringLiteral("brak.xsl")));
    EXPECT_EQ(none, nullptr);
    EXPECT_TRUE(t.LoadError().contains(QStringLiteral("brak.xsl")));
    // A null sheet is accepted and gives an error page. The name in it can only come from the
    // failed load, since neither argument holds it.
    const QString page = t.TransformXMLToHTML(xmlFrom("<r>1</r>"), none.get());
    EXPECT_TRUE(page.contains(QStringLiteral("brak.xsl")));
    EXPECT_TRUE(page.contains(QStringLiteral("Tworzenie podglądu nie powiodło się")));
}

TEST(XmlTransormerTest, StyleSheetsMayNeitherWriteFilesNorUseTheNetwork) {
    SheetFolder folder;
    const QString target = folder.path(QStringLiteral("written.html"));
    // kSheetHead declares exsl as an extension prefix, which makes exsl:document an instruction
    // and not an element to copy out. Its href is a URL, hence fromLocalFile.
    const QString writer =
        folder.add(QStringLiteral("writer.xsl"),
                   QStringLiteral("<exsl:document href=\"%1\" method=\"html\"><p>x</p></exsl:document>"
                                  "<html><body>after</body></html>")
                       .arg(QUrl::fromLocalFile(target).toString()));
    const QString net = folder.add(
        QStringLiteral("net.xsl"),
        QStringLiteral("<html><body><xsl:value-of select=\"count(document('http://127.0.0.1:9/x.xml'))\"/>"
                       "</body></html>"));
    TXmlTransormer t;
    const TXmlDocument doc = xmlFrom("<r/>");
    const QString written = t.TransformXMLToHTML(doc, writer);
    EXPECT_FALSE(QFile::exists(target));
    // The attempt ends the whole transform: the page is the error page, not the "after" that the
    // sheet writes next.
    EXPECT_TRUE(written.contains(QStringLiteral("Tworzenie podglądu nie powiodło się")));
    const QString fetched = t.TransformXMLToHTML(doc, net);
    // count() would give 1 for a loaded document. A refused load may show as 0 or as an error
    // page, and both pass.
    EXPECT_FALSE(TXmlTransormer::ExtractBody(fetched).startsWith(QLatin1Char('1')));
}

TEST(XmlTransormerTest, DecimalFunctionsAreExact) {
    SheetFolder folder;
    // Bars separate the seven results, so an empty one still shows. 1000 times 0.30 less 0.01 is
    // 299.99; with 1234567890.12 and 0.005 added it is 1234568190.115, written as 1234568190.12.
    // No nodes sum to 0.00, while the comma in 12,5 makes its sum empty.
    const QString sheet =
        folder.add(QStringLiteral("sum.xsl"),
                   QStringLiteral("<html><body><xsl:value-of select=\"tal:suma(/r/a)\"/>|"
                                  "<xsl:value-of select=\"tal:suma(/r/a, /r/b, '0.005')\"/>|"
                                  "<xsl:value-of select=\"tal:roznica(/r/a, /r/b)\"/>|"
                                  "<xsl:value-of select=\"tal:suma(/r/none)\"/>|"
                                  "<xsl:value-of select=\"tal:suma(/r/bad)\"/>|"
                                  "<xsl:value-of select=\"tal:suma(/r/huge)\"/>|"
                                  "<xsl:value-of select=\"tal:suma(/r/over)\"/></body></html>"));
    QByteArray xml = "<r>";
    // 0.1 and 0.2 are not binary fractions; a double sum drifts.
    for (int i = 0; i < 1000; ++i)
        xml += "<a>0.10</a><a>0.20</a>";
    // The two huge amounts make 19999999999999999.98, which a double cannot hold to the cent. The
    // last number is a 1 with 40 zeros, and its sum is expected to be empty.
    xml += "<a>-0.01</a><b>1234567890.12</b><bad>12,5</bad>"
           "<huge>9999999999999999.99</huge><huge>9999999999999999.99</huge>"
           "<over>1" +
           QByteArray(40, '0') + "</over></r>";
    TXmlTransormer t;
    // The largest amounts add up exactly; a number past any amount is no sum.
    EXPECT_EQ(TXmlTransormer::ExtractBody(t.TransformXMLToHTML(xmlFrom(xml), sheet)),
              QStringLiteral("299.99|1234568190.12|-1234567590.13|0.00||19999999999999999.98|"));
}

// ExtractBody takes the tag in upper case too, but wants it without attributes and with its
// closing tag; otherwise it gives an empty string.
TEST(XmlTransormerTest, BodyAndPage) {
    EXPECT_EQ(TXmlTransormer::ExtractBody(QStringLiteral("<html><head/><BODY>a<b>c</b></body></html>")),
              QStringLiteral("a<b>c</b>"));
    EXPECT_EQ(TXmlTransormer::ExtractBody(QStringLiteral("<html><body class=\"x\">a</body></html>")),
              QString());
    EXPECT_EQ(TXmlTransormer::ExtractBody(QStringLiteral("<body>a")), QString());
    const QString page = TXmlTransormer::WrapPage(kStyle, QStringLiteral("<p>x</p>"));
    EXPECT_TRUE(page.startsWith(QStringLiteral("<html><head><META http-equiv=\"Content-Type\"")));
    EXPECT_TRUE(page.endsWith(kStyle + QStringLiteral("</head><body><p>x</p></body></html>")));
}
