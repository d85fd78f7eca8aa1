#include "DocumentsTestSupport.h"

#include "documents/AddDoc.h"
#include "documents/ContentDigest.h"
#include "documents/DocumentError.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringEncoder>

using namespace doctest;

namespace {

// The Polish letters of the fixture in ISO 8859-2.
QByteArray latin2(const QString &text) {
    static const QString letters = QString::fromUtf8("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ");
    static const unsigned char codes[] = {0xB1, 0xE6, 0xEA, 0xB3, 0xF1, 0xF3, 0xB6, 0xBC, 0xBF,
                                          0xA1, 0xC6, 0xCA, 0xA3, 0xD1, 0xD3, 0xA6, 0xAC, 0xAF};
    QByteArray out;
    for (const QChar c : text) {
        const qsizetype i = letters.indexOf(c);
        if (i >= 0)
            out += char(codes[i]);
        else
            out += char(c.unicode() < 0x80 ? c.unicode() : '?');
    }
    return out;
}

QByteArray utf16(const QString &text, QStringConverter::Encoding encoding, bool bom) {
    QStringEncoder encoder(encoding,
                           bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return encoder.encode(text);
}

void writeBytes(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace

class DuplicateContent : public StoreTest {};

// One document written five ways (encodings with and without a byte order
// mark, line ends, namespace prefixes, indentation, the writing of its
// amounts, its control totals left out) is one document: the store asks
// about each copy after the first, and stores none of them when told no.
TEST_F(DuplicateContent, OneDocumentInFiveEncodingsAndFormsIsAskedAboutEachTimeAfterTheFirst) {
    const QString text = readText(fixture("v3-a.xml"));
    const QString declared = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    auto withDeclaration = [&](const QString &encoding, QString body) {
        return body.replace(declared, "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>");
    };
    QString crlf = text;
    crlf.replace("\n", "\r\n");
    // Prefixed, on one line, amounts without their zero decimals, no control totals.
    QString prefixed = text;
    prefixed.replace(QRegularExpression("\n\\s*"), "")
        .replace(QRegularExpression("<(/?)(?!\\?)(?!etd:)"), "<\\1tns:")
        .replace("<tns:JPK xmlns=", "<tns:JPK xmlns:tns=")
        .replace(QRegularExpression("<tns:K_(\\d+)>(\\d+)\\.00<"), "<tns:K_\\1>\\2<")
        .replace(QRegularExpression("<tns:(Sprzedaz|Zakup)Ctrl>.*?</tns:\\1Ctrl>"), "");
    ASSERT_TRUE(prefixed.contains("<tns:K_19>1000</tns:K_19>")) << prefixed.left(600).toStdString();
    ASSERT_FALSE(prefixed.contains("Ctrl"));

    struct Form {
        const char *name;
        QByteArray bytes;
    };
    const Form forms[] = {
        {"UTF-8", text.toUtf8()},
        {"UTF-16LE with a byte order mark, CR LF",
         utf16(withDeclaration("UTF-16", crlf), QStringConverter::Utf16LE, true)},
        {"UTF-16BE without a byte order mark",
         utf16(withDeclaration("UTF-16", text), QStringConverter::Utf16BE, false)},
        {"ISO-8859-2, CR LF", latin2(withDeclaration("ISO-8859-2", crlf))},
        {"UTF-8 with a byte order mark, prefixed, on one line, amounts without decimals, no control totals",
         "\xEF\xBB\xBF" + prefixed.toUtf8()},
    };
    const int documents = scalar("SELECT COUNT(*) FROM JPKDOKUMENTY").toInt();
    int first = 0;
    for (const Form &f : forms) {
        SCOPED_TRACE(f.name);
        const QString file = temp("kopia.xml");
        writeBytes(file, f.bytes);
        QList<int> asked;
        TAddDoc add = addDoc();
        add.setConfirmDuplicate([&](int existing) {
            asked << existing;
            return false;
        });
        if (first == 0) {
            first = add.AddDocsToDB(file);
            EXPECT_TRUE(asked.isEmpty());
            continue;
        }
        try {
            add.AddDocsToDB(file);
            ADD_FAILURE() << "stored again";
        } catch (const TDocumentError &e) {
            EXPECT_TRUE(e.refused());
            EXPECT_TRUE(e.message().contains("tej samej treści")) << e.message().toStdString();
        }
        EXPECT_EQ(asked, QList<int>{first});
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM JPKDOKUMENTY").toInt(), documents + 1);

    // Another amount is another document.
    const QString other = temp("inny.xml");
    writeText(other, QString(text).replace("<K_19>1000.00</K_19>", "<K_19>1000.01</K_19>"));
    TAddDoc add = addDoc();
    add.setConfirmDuplicate([](int) {
        ADD_FAILURE() << "asked about another document";
        return false;
    });
    EXPECT_GT(add.AddDocsToDB(other), first);
}

// A document stored by an earlier version carries the digest of its bytes:
// the same file stored again after the upgrade is still recognised.
TEST_F(DuplicateContent, DocumentsStoredBeforeAreRecognisedByTheirOldDigest) {
    const QString file = copy("v3-b.xml");
    TAddDoc add = addDoc();
    const int id = add.AddDocsToDB(file);
    const QString old = TContentDigest::ofBytes(file, add.Header);
    ASSERT_FALSE(old.isEmpty());
    ASSERT_NE(old, scalar("SELECT SKROT_TRESCI FROM JPKDOKUMENTY WHERE ID = ?", {id}).toString());
    exec("UPDATE JPKDOKUMENTY SET SKROT_TRESCI = ? WHERE ID = ?", {old, id});

    QList<int> asked;
    TAddDoc again = addDoc();
    again.setConfirmDuplicate([&](int existing) {
        asked << existing;
        return false;
    });
    EXPECT_THROW(again.AddDocsToDB(file), TDocumentError);
    EXPECT_EQ(asked, QList<int>{id});
}

// A JPK_V7 document of another month, or with another declaration, is
// another document: its period has no DataOd/DataDo, and a declaration can
// differ where the rows do not.
TEST_F(DuplicateContent, AJpkV7DocumentOfAnotherMonthOrDeclarationIsAnotherDocument) {
    const QString text = readText(TestHome::sourceDir() + "tests/fixtures/documents/v7m3.xml");
    const struct {
        const char *what;
        QString text;
    } copies[] = {
        {"the document", text},
        {"another month", QString(text).replace("<Miesiac>2</Miesiac>", "<Miesiac>3</Miesiac>")},
        {"another declaration", QString(text).replace("<P_51>108</P_51>", "<P_51>109</P_51>")},
    };
    int previous = 0;
    for (const auto &c : copies) {
        SCOPED_TRACE(c.what);
        const QString file = temp(QStringLiteral("v7-%1.xml").arg(previous));
        writeText(file, c.text);
        TAddDoc add = addDoc();
        add.setConfirmDuplicate([](int) {
            ADD_FAILURE() << "asked about another document";
            return false;
        });
        const int id = add.AddDocsToDB(file);
        EXPECT_GT(id, previous);
        previous = id;
    }
    // The same again is asked about.
    const QString again = temp("v7-again.xml");
    writeText(again, text);
    TAddDoc add = addDoc();
    QList<int> asked;
    add.setConfirmDuplicate([&asked](int id) {
        asked << id;
        return false;
    });
    EXPECT_THROW(add.AddDocsToDB(again), TDocumentError);
    EXPECT_EQ(asked.size(), 1);
}
