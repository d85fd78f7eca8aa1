#include "DocumentsTestSupport.h"

#include "documents/AddDoc.h"
#include "documents/DocumentError.h"
#include "jpkxml/XmlDocument.h"
#include "jpkxml/XmlLimits.h"
#include "jpkxml/XmlValidator.h"
#include "shell/PathInit.h"

#include <QFile>

using namespace doctest;

namespace {

// v3-a.xml with one piece of text replaced, as bytes (the large inputs are
// made here, never stored).
QByteArray jpkWith(const QByteArray &from, const QByteArray &to) {
    QByteArray text = readText(fixture("v3-a.xml")).toUtf8();
    const qsizetype at = text.indexOf(from);
    EXPECT_GE(at, 0) << from.toStdString();
    return text.replace(at, from.size(), to);
}

QByteArray attributes(int count, int valueLength) {
    QByteArray out;
    const QByteArray value(valueLength, 'v');
    for (int i = 0; i < count; ++i)
        out += " a" + QByteArray::number(i) + "=\"" + value + "\"";
    return out;
}

struct Oversized {
    const char *name;
    QByteArray bytes;
    const char *where; // the start of the refusal's line
    bool dom;          // the DOM load refuses it too (past libxml2's own limit, or at the root)
};

std::vector<Oversized> oversizedCases() {
    constexpr qsizetype mb = 1000000;
    const QByteArray value = "<NazwaKontrahenta>Sprzedaż detaliczna";
    const char *const inValue =
        "Linia 30, element NazwaKontrahenta: tekst jest za długi: ma ponad 1000000 bajtów";
    return {
        {"text of 11 MB", jpkWith(value, "<NazwaKontrahenta>" + QByteArray(11 * mb, 'x')), inValue, true},
        {"text of 2 MB", jpkWith(value, "<NazwaKontrahenta>" + QByteArray(2 * mb, 'x')), inValue, false},
        {"spaces of 11 MB before a value",
         jpkWith(value, "<NazwaKontrahenta>" + QByteArray(11 * mb, ' ') + "x"), inValue, false},
        {"CDATA of 11 MB", jpkWith(value, "<NazwaKontrahenta><![CDATA[" + QByteArray(11 * mb, 'x') + "]]>"),
         inValue, true},
        {"CDATA of 2 MB", jpkWith(value, "<NazwaKontrahenta><![CDATA[" + QByteArray(2 * mb, 'x') + "]]>"),
         inValue, false},
        {"line breaks of 11 MB between elements",
         jpkWith("</Podmiot1>", "</Podmiot1>" + QByteArray(11 * mb, '\n')),
         "Linia 2, element JPK: tekst jest za długi", false},
        {"spaces of 2 MB in a row", jpkWith("<SprzedazWiersz>", "<SprzedazWiersz>" + QByteArray(2 * mb, ' ')),
         "Linia 16, element SprzedazWiersz: tekst jest za długi", false},
        {"300,000 attributes on the root", jpkWith("<JPK ", "<JPK" + attributes(300000, 1) + " "),
         "Linia 2, element JPK: za dużo atrybutów: ponad 1000", true},
        {"1 MB of attribute values on the root", jpkWith("<JPK ", "<JPK" + attributes(400, 3000) + " "),
         "Linia 2, element JPK: tekst jest za długi", true},
    };
}

void writeBytes(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace

class OversizedInput : public StoreTest {};

// A text, a run of whitespace or a root tag far past anything a form allows
// is refused as soon as it is seen, naming the line and the element, in
// the same words by the check and by the store, and nothing is stored. The
// check used to stop the parser inside the text callback and crash.
TEST_F(OversizedInput, IsRefusedInTheSameWordsByTheCheckAndTheStore) {
    TXmlValidator validator(paths_->sPathXSD);
    const QList<int> before = counts();
    for (const Oversized &c : oversizedCases()) {
        SCOPED_TRACE(c.name);
        const QString file = temp("duzy.xml");
        writeBytes(file, c.bytes);
        const QString where = QString::fromUtf8(c.where);

        QString message;
        EXPECT_FALSE(validator.parseXML(file, message));
        const QStringList lines = message.split("\r\n", Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 2) << message.toStdString();
        EXPECT_EQ(lines[0], "JPK niezgodny ze schematem XSD");
        EXPECT_TRUE(lines[1].startsWith(where)) << lines[1].toStdString();

        QString structure;
        EXPECT_FALSE(validator.IsStructureXMLValid(file, structure));
        EXPECT_EQ(structure.section(". Szczegóły: ", 0, 0), lines[1]);

        TAddDoc add = addDoc();
        try {
            add.AddDocsToDB(file);
            ADD_FAILURE() << "stored";
        } catch (const TDocumentError &e) {
            EXPECT_TRUE(e.refused());
            EXPECT_TRUE(e.message().endsWith("JPK niezgodny ze schematem XSD: " + lines[1]))
                << e.message().toStdString();
        }
        EXPECT_EQ(counts(), before);

        if (c.dom) {
            TXmlDocument doc;
            EXPECT_FALSE(doc.load(file));
            EXPECT_TRUE(doc.parseError().positionMessage().startsWith(lines[1]))
                << doc.parseError().positionMessage().toStdString();
        }
    }
}

// Up to the limit a text is the schema's to judge.
TEST_F(OversizedInput, ATextAtTheLimitMeetsTheSchemasOwnLengthCheck) {
    const QString file = temp("granica.xml");
    writeBytes(file, jpkWith("Sprzedaż detaliczna", QByteArray(qsizetype(TXmlLimits::kMaxTextBytes), 'x')));
    TXmlValidator validator(paths_->sPathXSD);
    QString message;
    EXPECT_TRUE(validator.IsStructureXMLValid(file, message)) << message.toStdString();
    EXPECT_FALSE(validator.parseXML(file, message));
    EXPECT_TRUE(
        message.contains("element NazwaKontrahenta: tekst jest za długi: ma 1000000 znaków, dozwolone "
                         "najwyżej 256"))
        << message.left(300).toStdString();
}

// Every command that reads the file ends with a refusal, none with a crash.
TEST(OversizedInputCli, EveryCommandRefusesAHugeText) {
    TestHome home(TestHome::Db::Upgraded);
    QTemporaryDir dir;
    const QString file = dir.filePath("duzy.xml");
    writeBytes(file, jpkWith("Sprzedaż detaliczna", QByteArray(11000000, 'x')));
    const QString where = "Linia 30, element NazwaKontrahenta: tekst jest za długi";
    const QList<QStringList> commands = {{"validate", file},
                                         {"check", file},
                                         {"merge", "-o", dir.filePath("wynik.xml"), file},
                                         {"store", file},
                                         {"send", file, "--test"}};
    for (const QStringList &args : commands) {
        SCOPED_TRACE(args.first().toStdString());
        QString out, err;
        EXPECT_EQ(home.runCli(args, &out, &err), 1) << err.toStdString();
        const QString said = out + err;
        EXPECT_TRUE(said.contains(where)) << said.left(500).toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("wynik.xml")));
}
