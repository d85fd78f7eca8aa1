/*
 * Checks the validator against small schemas written to a temporary folder: the wording and
 * numbering of its reports, the choice of schema for a namespace, imports, the rebuilt mark,
 * progress and checking ahead. A test first fills the folder, then builds a TXmlValidator on it,
 * then passes it documents and compares the messages. That order matters for schemas, since a
 * broken one already fails in the constructor. Reports come in two forms, a list of lines for a
 * list of files and one message for a single file, and several tests hold one way of checking
 * against another.
 */
#include "JpkTestSupport.h"

#include "jpkxml/XmlValidator.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace jpktest;

namespace {
// A small schema pair: main imports common by a network URL that must be
// served from the folder by its file name.
const char *kMain = R"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:c="urn:test:common"
           targetNamespace="urn:test:main" xmlns="urn:test:main" elementFormDefault="qualified">
  <xs:import namespace="urn:test:common" schemaLocation="http://schemas.invalid/deep/path/common.xsd"/>
  <xs:element name="Doc">
    <xs:complexType><xs:sequence>
      <xs:element name="Kwota" type="c:TKwota" maxOccurs="unbounded"/>
    </xs:sequence></xs:complexType>
  </xs:element>
</xs:schema>
)";
// TKwota allows at most two digits after the point: 1.50 and 2 pass, 1.505 is refused for its
// third digit, and x is refused because it is not a decimal at all.
const char *kCommon = R"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:test:common">
  <xs:simpleType name="TKwota"><xs:restriction base="xs:decimal"><xs:fractionDigits value="2"/></xs:restriction></xs:simpleType>
</xs:schema>
)";

QString doc(const QString &amounts) {
    return QStringLiteral("<Doc xmlns=\"urn:test:main\">%1</Doc>").arg(amounts);
}

// A temporary directory with the schemas in a subfolder. The directory is deleted with the object,
// so a Folder has to outlive the validator and the paths made from it.
struct Folder {
    QTemporaryDir dir;
    // The trailing slash is part of the result, since callers append file names to it directly.
    QString xsd() const { return dir.filePath(QStringLiteral("xsd")) + QLatin1Char('/'); }
    // Documents go next to the schema folder, not into it, so they are never taken for schemas. A
    // second call with the same name writes to the same path again.
    QString file(const QString &name, const QString &text) const {
        const QString p = dir.filePath(name);
        writeText(p, text);
        return p;
    }
    // Without schemas the folder is still created, just empty, so a test can tell an empty folder
    // from a missing one. mkpath comes first because opening a file for writing does not create
    // its directory.
    Folder(bool withSchemas = true) {
        QDir().mkpath(xsd());
        if (withSchemas) {
            writeText(xsd() + QStringLiteral("main.xsd"), QString::fromUtf8(kMain));
            writeText(xsd() + QStringLiteral("common.xsd"), QString::fromUtf8(kCommon));
        }
    }
};
} // namespace

TEST(XmlValidator, ListReportLines) {
    Folder f;
    const QString good = f.file(QStringLiteral("good.xml"), doc(QStringLiteral("<Kwota>1.50</Kwota>")));
    const QString bad = f.file(QStringLiteral("bad.xml"), doc(QStringLiteral("<Kwota>1.505</Kwota>")));
    const QString broken = f.file(QStringLiteral("broken.xml"), QStringLiteral("<Doc>\n<Kwota></Doc>"));
    const QString missing = f.dir.filePath(QStringLiteral("missing.xml"));

    TXmlValidator v(f.xsd());
    QStringList out;
    EXPECT_FALSE(v.parseXML(QStringList{good, bad, broken, missing}, out, 1));
    // A valid file takes two lines, title and name; a failed one takes a third for the message.
    // One valid and three failed files give 2 + 3 * 3 = 11, which fixes the indexes used below:
    // the second report starts at 2, the third at 5, the fourth at 8.
    ASSERT_EQ(out.size(), 11);
    EXPECT_EQ(out[0], QStringLiteral("1. √ Poprawny JPK"));
    EXPECT_EQ(out[1], QStringLiteral("Plik: \"good.xml\""));
    EXPECT_EQ(out[2], QStringLiteral("2. ╳ Niepoprawny JPK"));
    EXPECT_EQ(out[3], QStringLiteral("Plik: \"bad.xml\""));
    // In Polish with the line, the element and the value, and nothing more.
    EXPECT_EQ(out[4], QStringLiteral("JPK niezgodny ze schematem XSD\r\nLinia 1, element Kwota: "
                                     "wartość „1.505” ma więcej cyfr po kropce niż dozwolone 2\r\n"));
    EXPECT_TRUE(out[4].endsWith(QStringLiteral("\r\n")));
    EXPECT_EQ(out[5], QStringLiteral("3. ╳ Niepoprawny JPK"));
    EXPECT_TRUE(out[7].startsWith(QStringLiteral("Błędna struktura XML\r\nZnacznik zamykający nie pasuje do "
                                                 "otwierającego (linia 2, znak ")))
        << out[7].toStdString();
    // A structure error carries the Polish sentence first, then libxml2's text and a position in
    // the older wording, all in one entry of the list. The character number is left open in both
    // positions.
    EXPECT_TRUE(out[7].contains(QStringLiteral("Szczegóły: Opening and ending tag mismatch")));
    EXPECT_TRUE(out[7].contains(QStringLiteral(", Linia : 2, Numer znaku w linii: ")));
    // A file that is not there has its own sign in the title, ✗ and not ╳, and does not end the
    // run: it gets a numbered report like the others.
    EXPECT_EQ(out[8], QStringLiteral("4. ✗ Niepoprawny JPK"));
    EXPECT_EQ(out[9], QStringLiteral("Plik: \"missing.xml\""));
    EXPECT_EQ(out[10], QStringLiteral("Nie istnieje w podanym katalogu !"));

    // lp larger than the position is the number shown.
    QStringList one;
    EXPECT_TRUE(v.parseXML(QStringList{good}, one, 5));
    EXPECT_EQ(one.first(), QStringLiteral("5. √ Poprawny JPK"));
    QStringList two;
    v.parseXML(QStringList{good, good}, two, 1);
    // The first valid file fills entries 0 and 1, so entry 2 is the title of the second, and the
    // number has moved on from 1 to 2.
    EXPECT_EQ(two[2], QStringLiteral("2. √ Poprawny JPK"));
}

// The third file comes after one refused by the schema and one cut off inside its first tag.
// Anything the validator kept from either of them would change its report.
TEST(XmlValidator, EachFileOfAListIsCheckedAsIfAlone) {
    Folder f;
    const QString bad = f.file(QStringLiteral("bad.xml"), doc(QStringLiteral("<Kwota>x</Kwota>")));
    const QString broken = f.file(QStringLiteral("broken.xml"), QStringLiteral("<Doc"));
    const QString third = f.file(QStringLiteral("third.xml"), doc(QStringLiteral("<Kwota>y</Kwota>")));
    TXmlValidator alone(f.xsd());
    QStringList aloneLines;
    // The number 3 matches the file's place in the list below; otherwise the two titles would
    // differ for a reason that has nothing to do with the check.
    alone.parseXML(QStringList{third}, aloneLines, 3);
    TXmlValidator inList(f.xsd());
    QStringList listLines;
    inList.parseXML(QStringList{bad, broken, third}, listLines, 1);
    // The report of a failed file is three lines long, so the last three lines of the list are
    // those of third.xml.
    EXPECT_EQ(listLines.mid(listLines.size() - 3), aloneLines);
}

TEST(XmlValidator, SingleFileAndStructureCheck) {
    Folder f;
    TXmlValidator v(f.xsd());
    QString msg;
    // A whole number passes, since fractionDigits sets a maximum and not a required count.
    EXPECT_TRUE(v.parseXML(f.file(QStringLiteral("ok.xml"), doc(QStringLiteral("<Kwota>2</Kwota>"))), msg));
    const QString notXml = f.file(QStringLiteral("n.xml"), QStringLiteral("plain text"));
    EXPECT_FALSE(v.parseXML(notXml, msg));
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Błędna struktura XML\r\n")));
    // The structure check gives its message without the heading that parseXML puts first, as the
    // empty file below shows: there the sentence itself opens the text.
    EXPECT_FALSE(v.IsStructureXMLValid(notXml, msg));
    EXPECT_TRUE(msg.contains(QStringLiteral("Linia : 1"))) << msg.toStdString();
    EXPECT_FALSE(v.IsStructureXMLValid(f.file(QStringLiteral("e.xml"), QString()), msg));
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Plik jest pusty"))) << msg.toStdString();

    // Inny is well formed but not declared in the schema, so the file gets past the structure
    // stage and fails in the next one. The heading changes accordingly, and the single errors can
    // then be read back from the validator.
    EXPECT_FALSE(v.parseXML(f.file(QStringLiteral("x.xml"), doc(QStringLiteral("<Inny/>"))), msg));
    EXPECT_TRUE(msg.startsWith(QStringLiteral("JPK niezgodny ze schematem XSD\r\n")));
    EXPECT_TRUE(v.HasValidationResult());
    EXPECT_FALSE(v.ValidationResultStrings().isEmpty());
}

TEST(XmlValidator, RootNamespaceWithoutSchemaFails) {
    Folder empty(false);
    TXmlValidator v(empty.xsd());
    // An empty folder is no error for the constructor. The failure comes with each file checked,
    // and its message names the namespace that no schema covers.
    EXPECT_TRUE(v.XSDListFiles().isEmpty());
    QString msg;
    EXPECT_FALSE(
        v.parseXML(empty.file(QStringLiteral("a.xml"), doc(QStringLiteral("<Kwota>1</Kwota>"))), msg));
    EXPECT_EQ(msg,
              QStringLiteral("JPK niezgodny ze schematem XSD\r\nelement Doc: element główny nie należy do "
                             "żadnego znanego schematu (sprawdź przestrzeń nazw pliku: urn:test:main)\r\n"));
}

TEST(XmlValidator, LaterSchemaOfANamespaceReplacesEarlier) {
    Folder f;
    // z.xsd comes after main.xsd and allows only one Kwota.
    QString strict = QString::fromUtf8(kMain);
    // The leading space is replaced too, so the tag stays tidy. With the attribute gone, XML
    // Schema's default of one occurrence applies.
    strict.replace(QStringLiteral(" maxOccurs=\"unbounded\""), QString());
    writeText(f.xsd() + QStringLiteral("z.xsd"), strict);
    TXmlValidator v(f.xsd());
    EXPECT_EQ(QFileInfo(v.schemaFileFor(QStringLiteral("urn:test:main"))).fileName(),
              QStringLiteral("z.xsd"));
    QString msg;
    // Two Kwota elements would pass under main.xsd, so the refusal shows that z.xsd really judged
    // the file and was not merely listed for the namespace.
    EXPECT_FALSE(v.parseXML(
        f.file(QStringLiteral("two.xml"), doc(QStringLiteral("<Kwota>1</Kwota><Kwota>2</Kwota>"))), msg));
}

TEST(XmlValidator, ImportsNeverReachTheNetwork) {
    Folder f;
    // The file goes before the validator is built, so the import in main.xsd has nothing to be
    // served from and TKwota stays undefined. The amount 1 is valid in itself; the refusal is due
    // to the schema alone.
    QFile::remove(f.xsd() + QStringLiteral("common.xsd"));
    TXmlValidator v(f.xsd());
    QString msg;
    // Unlike a schema file that cannot be parsed, a missing import does not stop the constructor.
    // It shows when a file is checked, under the heading for schema mismatches.
    EXPECT_FALSE(v.parseXML(f.file(QStringLiteral("a.xml"), doc(QStringLiteral("<Kwota>1</Kwota>"))), msg));
    EXPECT_TRUE(msg.startsWith(QStringLiteral("JPK niezgodny ze schematem XSD\r\n"))) << msg.toStdString();
}

// The mark of a rebuilt schema is its first child, xs:annotation with an
// xs:appinfo of exactly "taliron:rebuilt"; a verdict resting on it says so.
TEST(XmlValidator, OnlyTheRebuiltMarkItselfMarksASchema) {
    // Variants of the text placed straight after the opening xs:schema tag. The first has spaces
    // around the mark and still counts, so surrounding whitespace is ignored. Documentation may
    // stand before the appinfo within the annotation, but an import before the annotation spoils
    // the mark.
    struct Case {
        const char *what;
        QString first; // put first into main.xsd's xs:schema
        bool marked;
    } cases[] = {
        {"the mark",
         QStringLiteral("<xs:annotation><xs:appinfo> taliron:rebuilt </xs:appinfo></xs:annotation>"), true},
        {"the mark after documentation",
         QStringLiteral("<xs:annotation><xs:documentation>x</xs:documentation>"
                        "<xs:appinfo>taliron:rebuilt</xs:appinfo></xs:annotation>"),
         true},
        {"no mark", QString(), false},
        {"another text", QStringLiteral("<xs:annotation><xs:appinfo>taliron</xs:appinfo></xs:annotation>"),
         false},
        {"not the first child",
         QStringLiteral("<xs:import namespace=\"urn:test:none\"/>"
                        "<xs:annotation><xs:appinfo>taliron:rebuilt</xs:appinfo></xs:annotation>"),
         false},
        {"in the documentation",
         QStringLiteral(
             "<xs:annotation><xs:documentation>taliron:rebuilt</xs:documentation></xs:annotation>"),
         false},
    };
    for (const Case &c : cases) {
        Folder f;
        QString main = QString::fromUtf8(kMain);
        main.replace(QStringLiteral("elementFormDefault=\"qualified\">"),
                     QStringLiteral("elementFormDefault=\"qualified\">") + c.first);
        // This overwrites the main.xsd that Folder has just written, and has to happen before the
        // validator reads the folder.
        writeText(f.xsd() + QStringLiteral("main.xsd"), main);
        TXmlValidator v(f.xsd());
        QStringList out;
        const QString good = f.file(QStringLiteral("good.xml"), doc(QStringLiteral("<Kwota>1.50</Kwota>")));
        // The document is valid in all six cases: the mark adds a note and does not change the
        // verdict.
        EXPECT_TRUE(v.parseXML(QStringList{good}, out, 1)) << c.what << ": " << out.join(u'\n').toStdString();
        ASSERT_FALSE(out.isEmpty()) << c.what;
        // The note goes at the end of the title line. factsOf() must give the same answer as the
        // text, here asked after the file has been checked.
        EXPECT_EQ(out[0].endsWith(TXmlValidator::rebuiltNote()), c.marked) << c.what;
        EXPECT_EQ(v.factsOf(good).rebuiltSchema, c.marked) << c.what;
    }
}

TEST(XmlValidator, BrokenSchemaFileAbortsCreation) {
    Folder f;
    writeText(f.xsd() + QStringLiteral("broken.xsd"), QStringLiteral("<xs:schema"));
    // The folder also holds the two good schemas, so one file that cannot be parsed is enough to
    // make the constructor throw. No validator exists afterwards.
    EXPECT_THROW(TXmlValidator v(f.xsd()), std::runtime_error);
}

TEST(XmlValidator, ReportsProgressUpToTheTotal) {
    Folder f;
    QString many;
    // Each amount is different and valid. An element takes 18 characters plus 1 to 5 digits, so
    // the file comes to about 909,000 bytes, large enough for progress to be reported while it is
    // being read.
    for (int i = 0; i < 40000; ++i)
        many += QStringLiteral("<Kwota>%1.25</Kwota>").arg(i);
    const QString big = f.file(QStringLiteral("big.xml"), doc(many));
    TXmlValidator v(f.xsd());
    qint64 lastDone = -1, lastTotal = 0;
    int calls = 0;
    v.setProgress([&](qint64 done, qint64 total) {
        // Progress may repeat a value but never go back, even on passing from one file to the
        // next. Starting lastDone at -1 lets a first report of 0 through.
        EXPECT_GE(done, lastDone);
        lastDone = done;
        lastTotal = total;
        ++calls;
    });
    QStringList out;
    // The same file is listed twice on purpose: the total must count both readings, about 1.8
    // million bytes here, and not each path once.
    EXPECT_TRUE(v.parseXML(QStringList{big, big}, out, 1));
    // One call per file would make two, so a higher count shows that there are reports from within
    // a file.
    EXPECT_GT(calls, 2);
    EXPECT_EQ(lastDone, lastTotal);
    EXPECT_EQ(lastTotal, 2 * QFileInfo(big).size());
}

// The merge window checks a group's files one by one after asking for all
// of them ahead (checked on other threads meanwhile): the reports are those
// of files checked in turn, and a file changed after the check ahead is
// read again.
TEST(XmlValidator, FilesCheckedAheadReportAsIfCheckedInTurn) {
    Folder f;
    QString many;
    for (int i = 0; i < 20000; ++i)
        many += QStringLiteral("<Kwota>%1.25</Kwota>").arg(i);
    // The list mixes a long file with a schema error, a parse error, a valid file and a missing
    // one, so each kind of report has to come out right when checked ahead.
    const QStringList files = {f.file(QStringLiteral("big.xml"), doc(many)),
                               f.file(QStringLiteral("bad.xml"), doc(QStringLiteral("<Kwota>x</Kwota>"))),
                               f.file(QStringLiteral("broken.xml"), QStringLiteral("<Doc")),
                               f.file(QStringLiteral("good.xml"), doc(QStringLiteral("<Kwota>1</Kwota>"))),
                               f.dir.filePath(QStringLiteral("missing.xml"))};
    auto inTurn = [&](TXmlValidator &v) {
        QList<QStringList> reports;
        for (int i = 0; i < files.size(); ++i) {
            QStringList lines;
            // Passing i + 1 numbers the reports as one list would, although each call gets a
            // single file.
            v.parseXML(QStringList{files[i]}, lines, i + 1);
            reports << lines;
        }
        return reports;
    };
    TXmlValidator plain(f.xsd());
    const QList<QStringList> expected = inTurn(plain);
    // Makes sure that the reports used as the standard contain a real refusal; otherwise two runs
    // that both said nothing would compare as equal.
    ASSERT_TRUE(expected[1].join(QString()).contains(QStringLiteral("„x”")));
    TXmlValidator ahead(f.xsd());
    ahead.checkAhead(files);
    EXPECT_EQ(inTurn(ahead), expected);

    ahead.checkAhead(files);
    // good.xml held the valid amount 1 when it was asked for. Whether or not the check ahead has
    // finished by now, the report must be about the new text, which has three digits after the
    // point.
    writeText(files[3], doc(QStringLiteral("<Kwota>1.505</Kwota>")));
    QStringList changed;
    EXPECT_FALSE(ahead.parseXML(QStringList{files[3]}, changed, 4));
    EXPECT_TRUE(changed.join(QString()).contains(QStringLiteral("„1.505”")))
        << changed.join(QLatin1Char('\n')).toStdString();
}

// The schema's refusals in Polish sentences naming the line, the element
// and the value: what a value must look like, never the schema's pattern,
// and none of libxml2's English.
TEST(XmlValidator, SchemaRefusalsInPolishWithoutPatterns) {
    // All the elements are optional, so a document can hold just the one under test. The NIP
    // pattern adds up to 1 + 2 + 7 = 10 digits, the number given in the sentence. KodKraju leaves
    // out P as a first letter, which is why PL is refused although it has the right shape. The
    // pattern of Inny has no description of its own, so its message ends without saying what form
    // is wanted.
    const char *schema = R"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:test:main" xmlns="urn:test:main"
           elementFormDefault="qualified">
  <xs:element name="Doc"><xs:complexType><xs:sequence>
    <xs:element name="NIP" minOccurs="0"><xs:simpleType><xs:restriction base="xs:string">
      <xs:pattern value="[1-9]((\d[1-9])|([1-9]\d))\d{7}"/></xs:restriction></xs:simpleType></xs:element>
    <xs:element name="KodPocztowy" minOccurs="0"><xs:simpleType><xs:restriction base="xs:string">
      <xs:pattern value="\d{5}"/></xs:restriction></xs:simpleType></xs:element>
    <xs:element name="Email" minOccurs="0"><xs:simpleType><xs:restriction base="xs:string">
      <xs:pattern value="(.)+@(.)+"/></xs:restriction></xs:simpleType></xs:element>
    <xs:element name="KodKraju" minOccurs="0"><xs:simpleType><xs:restriction base="xs:string">
      <xs:pattern value="[A-OQ-Z][A-Z]"/></xs:restriction></xs:simpleType></xs:element>
    <xs:element name="Inny" minOccurs="0"><xs:simpleType><xs:restriction base="xs:string">
      <xs:pattern value="[a-z]+_[0-9]+"/></xs:restriction></xs:simpleType></xs:element>
    <xs:element name="Cel" minOccurs="0"><xs:simpleType><xs:restriction base="xs:string">
      <xs:enumeration value="1"/><xs:enumeration value="2"/></xs:restriction></xs:simpleType></xs:element>
    <xs:element name="Nazwa" minOccurs="0"><xs:simpleType><xs:restriction base="xs:string">
      <xs:maxLength value="5"/></xs:restriction></xs:simpleType></xs:element>
    <xs:element name="Kod" minOccurs="0"><xs:simpleType><xs:restriction base="xs:string">
      <xs:length value="4"/></xs:restriction></xs:simpleType></xs:element>
    <xs:element name="Miesiac" minOccurs="0"><xs:simpleType><xs:restriction base="xs:int">
      <xs:minInclusive value="1"/><xs:maxInclusive value="12"/></xs:restriction></xs:simpleType></xs:element>
    <xs:element name="Kwota" minOccurs="0"><xs:simpleType><xs:restriction base="xs:decimal">
      <xs:minExclusive value="0"/></xs:restriction></xs:simpleType></xs:element>
  </xs:sequence></xs:complexType></xs:element>
</xs:schema>
)";
    struct Case {
        QString element;
        QString value;
        QString sentence; // follows "Linia 1, element <element>: "
    };
    // The sentences follow the value and the limit: Kowalski has 8 characters against a maximum of
    // 5, and 12 has 2 where exactly 4 are required, with the Polish noun changing form to suit the
    // number. Miesiac is tried just outside both ends of 1 to 12, and Kwota at 0, the excluded
    // limit itself.
    const QList<Case> cases{
        {"NIP", "12345", "wartość „12345” nie ma wymaganej postaci: 10 cyfr numeru NIP, bez kresek i spacji"},
        {"KodPocztowy", "00-950", "wartość „00-950” nie ma wymaganej postaci: 5 cyfr, bez kresek i spacji"},
        {"Email", "biuro.example.pl",
         "wartość „biuro.example.pl” nie ma wymaganej postaci: adres e-mail "
         "(nazwa@domena)"},
        {"KodKraju", "PL",
         "wartość „PL” nie ma wymaganej postaci: dwuliterowy kod kraju, a nie każdy kod jest "
         "tu dozwolony"},
        {"Inny", "x", "wartość „x” nie ma wymaganej postaci"},
        {"Cel", "7", "wartość „7” nie należy do dozwolonych wartości (dozwolone: 1, 2)"},
        {"Nazwa", "Kowalski", "tekst jest za długi: ma 8 znaków, dozwolone najwyżej 5"},
        {"Kod", "12", "tekst ma 2 znaki, wymagane dokładnie 4"},
        {"Miesiac", "13", "wartość „13” jest większa niż największa dozwolona (12)"},
        {"Miesiac", "0", "wartość „0” jest mniejsza niż najmniejsza dozwolona (1)"},
        {"Kwota", "0", "wartość „0” musi być większa niż 0"},
    };
    // No standard pair here: the schema above takes the name main.xsd and the same target
    // namespace, so doc() still produces matching documents.
    Folder f(false);
    writeText(f.xsd() + QStringLiteral("main.xsd"), QString::fromUtf8(schema));
    TXmlValidator v(f.xsd());
    for (const Case &c : cases) {
        // Each case rewrites c.xml and goes through the same validator, so a verdict kept for the
        // path from an earlier case would give the wrong sentence.
        const QString file =
            f.file(QStringLiteral("c.xml"), doc(QStringLiteral("<%1>%2</%1>").arg(c.element, c.value)));
        QString msg;
        EXPECT_FALSE(v.parseXML(file, msg)) << c.element.toStdString();
        EXPECT_TRUE(msg.contains(QStringLiteral("Linia 1, element %1: %2").arg(c.element, c.sentence)))
            << msg.toStdString();
        // Fragments that would betray raw schema or parser text. "Element '" is spelled with a
        // capital and a quote, so the lower-case word element in the Polish sentence does not trip
        // it.
        for (const char *english : {"facet", "pattern", "\\d", "[", "value", "Element '", "Szczegóły"})
            EXPECT_FALSE(msg.contains(QLatin1String(english))) << english << ": " << msg.toStdString();
    }
}
