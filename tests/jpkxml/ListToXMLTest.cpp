/*
 * Checks that a list of name=value strings can be written to a small XML settings file and read
 * back. The writer tests compare the bytes on disk, the reader tests parse hand-written XML, and
 * one test chains both directions. Failure cases also look at what has to stay as it was: the
 * target file after a refused save, the caller's list after a failed load.
 */
#include "jpkxml/ListToXML.h"
#include "jpkxml/XMLToList.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Returns void because ASSERT_TRUE leaves only this helper on failure; the calling test carries
// on.
void writeAll(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

TEST(ListToXML, WritesTheSettingsFormatExactly) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("FiltryF.xml"));
    QStringList list{QStringLiteral("cbFiltr=1"), QStringLiteral("cbFiltrFirmy=-1"),
                     QStringLiteral("cbFiltrNIP=0")};
    // The writer refers to this list, so the list has to live until SaveToFile is done.
    TListToXML writer(list);
    list[1] = QStringLiteral("cbFiltrFirmy=3"); // kept, not copied
    ASSERT_TRUE(writer.SaveToFile(file));
    EXPECT_EQ(readAll(file), QByteArray("<Filtr>\r\n"
                                        "\t<cbFiltr Value=\"1\"/>\r\n"
                                        "\t<cbFiltrFirmy Value=\"3\"/>\r\n"
                                        "\t<cbFiltrNIP Value=\"0\"/>\r\n"
                                        "</Filtr>\r\n"));

    const QStringList empty;
    ASSERT_TRUE(TListToXML(empty).SaveToFile(file));
    EXPECT_EQ(readAll(file), QByteArray("<Filtr>\r\n</Filtr>\r\n"));
}

TEST(ListToXML, AwkwardValuesReadBackUnchanged) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("LastPath.xml"));
    // Quotes, ampersands and angle brackets need escaping, "a=b=c" must split at its first equals
    // sign, and a raw tab or line break in an attribute would be read back as a space.
    const QStringList list{
        QStringLiteral("LastPath=/home/zażółć/\"JPK\" & <Spółka> 'A'/"),
        QStringLiteral("Expr=a=b=c"),
        QStringLiteral("Lines=one\ttwo\r\nthree  four"),
        QStringLiteral("Empty="),
    };
    ASSERT_TRUE(TListToXML(list).SaveToFile(file));
    // The old entry must vanish: a successful load replaces the list.
    QStringList back{QStringLiteral("old=1")};
    ASSERT_TRUE(TXMLToList::XMLToList(back, file));
    EXPECT_EQ(back, list);
}

TEST(ListToXML, RefusesNamesThatAreNotElementNames) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("x.xml"));
    writeAll(file, "kept");
    for (const QString &bad : {QStringLiteral("no separator"), QStringLiteral("=value"),
                               QStringLiteral("two words=1"), QStringLiteral("1st=1")}) {
        // The good entry comes first, so a refusal at the second one must still leave nothing
        // written.
        const QStringList list{QStringLiteral("ok=1"), bad};
        EXPECT_FALSE(TListToXML(list).SaveToFile(file)) << bad.toStdString();
        EXPECT_EQ(readAll(file), QByteArray("kept"));
    }
}

TEST(XMLToList, ReadsElementsOnlyAndFirstAttribute) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("f.xml"));
    writeAll(file, "<?xml version=\"1.0\"?>\n<Filtr>\n  <!-- note -->\n  <a Value=\"1\" Other=\"2\"/>\n"
                   "  <b/>\n  <c Value=\"x\">text</c>\n</Filtr>");
    QStringList list;
    ASSERT_TRUE(TXMLToList::XMLToList(list, file));
    EXPECT_EQ(list, (QStringList{QStringLiteral("a=1"), QStringLiteral("b="), QStringLiteral("c=x")}));
}

TEST(XMLToList, FileThatDoesNotLoadLeavesTheListUntouched) {
    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("broken.xml"));
    writeAll(broken, "<Filtr>\r\n\t<cbFiltr Value=\"1\"/>\r\n"); // cut short
    const QString empty = dir.filePath(QStringLiteral("empty.xml"));
    writeAll(empty, "");
    const QStringList before{QStringLiteral("cbFiltr=0")};
    // The last path is a directory, which exists but cannot be read as a file.
    for (const QString &file : {broken, empty, dir.filePath(QStringLiteral("missing.xml")), dir.path()}) {
        QStringList list = before;
        EXPECT_FALSE(TXMLToList::XMLToList(list, file)) << file.toStdString();
        EXPECT_EQ(list, before);
    }
}
