/*
 * Exercises the zip, Base64 and MD5 calls of the brevik library, mostly on real files in a
 * temporary folder. The zip tests write input files, call the library, and read the archive back
 * through libzip with entries(). Results arrive as strings in a Slot, which also shows whether a
 * failed call left its output alone. The Base64Content tests work on strings and need no folder;
 * one of them goes through a caller written in C.
 */
#include "BrevikTestUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <zip.h>

#include <sys/stat.h>

#include <map>
#include <memory>

namespace {

struct ZipEntry {
    QByteArray content;
    int method = -1;
};

// Reads an archive back through libzip: entry name -> content and method.
std::map<std::string, ZipEntry> entries(const QString &archive) {
    // An archive that does not open records a failure and gives an empty map, so tests assert the
    // size before they use at(), which throws for a missing name.
    std::map<std::string, ZipEntry> out;
    int err = 0;
    // zip_discard closes the archive without writing, and the pointer runs it on each way out.
    std::unique_ptr<zip_t, decltype(&zip_discard)> za(
        zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &err), &zip_discard);
    if (!za) {
        ADD_FAILURE() << "not a readable archive: " << archive.toStdString();
        return out;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(za.get(), 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za.get(), zip_uint64_t(i), 0, &st);
        ZipEntry e;
        e.method = st.comp_method;
        // Sized to the uncompressed length, which the single zip_fread below has to fill
        // completely; for an empty entry, zero bytes read is a success.
        e.content.resize(qsizetype(st.size));
        zip_file_t *f = zip_fopen_index(za.get(), zip_uint64_t(i), 0);
        EXPECT_NE(f, nullptr);
        if (f) {
            EXPECT_EQ(zip_fread(f, e.content.data(), st.size), zip_int64_t(st.size));
            zip_fclose(f);
        }
        // Keyed by name, so two entries of the same name would count as one in size().
        out[st.name] = e;
    }
    return out;
}

// The test framework builds a new fixture for each test, so no files carry over from one test to
// the next; QTemporaryDir removes the folder when the fixture goes.
class FileHelpers : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
    QString path(const QString &rel) const { return tmp.path() + QLatin1Char('/') + rel; }
    QString dir() const { return tmp.path() + QLatin1Char('/'); }

    // The strings made by bstr() live until the end of the full expression, so their pointers hold
    // for the whole call.
    int zipExt(Slot &slot, const QString &base, const QString &file, const QString &archive) {
        return ZipContent_ext(slot.ptr(), bstr(base).get(), bstr(file).get(), bstr(archive).get());
    }

    QTemporaryDir tmp;
};

const QByteArray kXml =
    QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<JPK>Zażółć gęślą jaźń</JPK>\n");

// Register rows as a merged file holds them, their numbers and names
// changing from row to row, as deflate meets them in a real document.
QByteArray registerRows(int rows) {
    QByteArray doc("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<JPK>\r\n");
    // A fixed start makes the document the same in each run. It must not be zero, since shifts and
    // xors would then yield zero for ever.
    unsigned x = 2463534242u;
    for (int i = 1; i <= rows; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // The remainders keep the fields in shape: the NrKontrahenta number runs from 1000000000
        // to 1899999998, so it has ten digits and fits 32 bits, and x % 90 + 10 has two digits, 10
        // to 99.
        doc += "\t<SprzedazWiersz>\r\n\t\t<LpSprzedazy>" + QByteArray::number(i) +
               "</LpSprzedazy>\r\n\t\t<NrKontrahenta>" + QByteArray::number(1000000000u + x % 899999999u) +
               "</NrKontrahenta>\r\n\t\t<NazwaKontrahenta>Kontrahent nr " + QByteArray::number(x % 5000) +
               " Sp. j.</NazwaKontrahenta>\r\n\t\t<DowodSprzedazy>FV/" + QByteArray::number(i) +
               "/02/2018</DowodSprzedazy>\r\n\t\t<K_19>" + QByteArray::number(x % 2000000) + "." +
               QByteArray::number(x % 90 + 10) + "</K_19>\r\n\t</SprzedazWiersz>\r\n";
    }
    return doc + "</JPK>\r\n";
}

// A new QFileInfo for each call asks the disk again instead of keeping an earlier size.
qint64 fileSize(const QString &path) {
    return QFileInfo(path).size();
}

} // namespace

// The doc.zip lying there at first is no archive, so the call has to replace it and cannot open it
// to add an entry.
TEST_F(FileHelpers, ZipContentExtReplacesArchiveAndReturnsItsBytes) {
    writeFile(path("doc.xml"), kXml.repeated(50));
    writeFile(path("doc.zip"), "not an archive from before");
    Slot slot;
    ASSERT_EQ(zipExt(slot, dir(), path("doc.xml"), path("doc.zip")), BREVIK_OK);

    const auto archive = entries(path("doc.zip"));
    ASSERT_EQ(archive.size(), 1u);
    ASSERT_EQ(archive.count("doc.xml"), 1u);
    EXPECT_EQ(archive.at("doc.xml").content, kXml.repeated(50));
    EXPECT_EQ(archive.at("doc.xml").method, ZIP_CM_DEFLATE);
    // The text is the archive as it lies on disk, byte for byte.
    const QByteArray onDisk = readAll(path("doc.zip"));
    EXPECT_EQ(bytesOf(slot.get()), onDisk.toStdString());

    // A second run over an existing archive keeps only the new entry.
    writeFile(path("other.xml"), "<a/>");
    Slot again;
    ASSERT_EQ(zipExt(again, dir(), path("other.xml"), path("doc.zip")), BREVIK_OK);
    const auto replaced = entries(path("doc.zip"));
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(replaced.count("other.xml"), 1u);
}

TEST_F(FileHelpers, DeflatesAsTightlyAsZlibsLevelSixAndReadsBackWhole) {
    const QByteArray doc = registerRows(20000);
    writeFile(path("doc.xml"), doc);
    Slot slot;
    ASSERT_EQ(zipExt(slot, dir(), path("doc.xml"), path("doc.zip")), BREVIK_OK);
    // libzip checks the CRC when the entry has been read to its end.
    const auto archive = entries(path("doc.zip"));
    ASSERT_EQ(archive.size(), 1u);
    EXPECT_EQ(archive.at("doc.xml").method, ZIP_CM_DEFLATE);
    EXPECT_EQ(archive.at("doc.xml").content, doc);
    int err = 0;
    // With ZIP_CHECKCONS the opening itself fails when the archive's headers disagree, so a null
    // pointer is the finding here.
    std::unique_ptr<zip_t, decltype(&zip_discard)> checked(
        zip_open(QFile::encodeName(path("doc.zip")).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err),
        &zip_discard);
    EXPECT_NE(checked, nullptr) << "libzip's consistency check, error " << err;

    // zlib at level 6 (zip -6), through libzip, sets the size to match.
    {
        std::unique_ptr<zip_t, decltype(&zip_discard)> za(
            zip_open(QFile::encodeName(path("zlib6.zip")).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err),
            &zip_discard);
        ASSERT_NE(za, nullptr);
        // The last argument, 0, leaves the buffer with doc. libzip reads it only in zip_close, so
        // doc must still be alive and unchanged then.
        zip_source_t *src = zip_source_buffer(za.get(), doc.constData(), zip_uint64_t(doc.size()), 0);
        const zip_int64_t idx = zip_file_add(za.get(), "doc.xml", src, 0);
        ASSERT_GE(idx, 0);
        ASSERT_EQ(zip_set_file_compression(za.get(), zip_uint64_t(idx), ZIP_CM_DEFLATE, 6), 0);
        // A successful zip_close writes the file and frees the archive; release() keeps the
        // pointer from discarding it a second time. The file has its final size only after this.
        ASSERT_EQ(zip_close(za.release()), 0);
    }
    // Allows three percent over zlib: if zlib needs 1000000 bytes, about 1030000 still pass.
    EXPECT_LE(double(fileSize(path("doc.zip"))), double(fileSize(path("zlib6.zip"))) * 1.03)
        << fileSize(path("doc.zip")) << " bytes against zlib's " << fileSize(path("zlib6.zip"));
}

TEST_F(FileHelpers, EveryContentRoundTripsWithItsPermissions) {
    // More than the 65535 bytes one stored block of deflate can hold, so data that does not shrink
    // cannot go into a single such block.
    QByteArray noise(70000, '\0');
    unsigned x = 1;
    for (char &c : noise) {
        x = x * 1103515245u + 12345u;
        // Takes the top byte, because the low bits of this kind of generator repeat quickly; the
        // lowest one just alternates.
        c = char(x >> 24);
    }
    struct Case {
        const char *what;
        QByteArray content;
        QFile::Permissions permissions;
    } cases[] = {
        {"empty", QByteArray(), QFile::ReadOwner | QFile::WriteOwner},
        {"one byte", QByteArray("x"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup},
        {"four bytes", QByteArray("<a/>"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther},
        {"five bytes", QByteArray("<ab/>"), QFile::ReadOwner},
        {"incompressible", noise, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(path("doc.xml"), c.content);
        ASSERT_TRUE(QFile::setPermissions(path("doc.xml"), c.permissions));
        Slot slot;
        ASSERT_EQ(zipExt(slot, dir(), path("doc.xml"), path("doc.zip")), BREVIK_OK);
        const auto archive = entries(path("doc.zip"));
        ASSERT_EQ(archive.size(), 1u);
        EXPECT_EQ(archive.at("doc.xml").content, c.content);

        int err = 0;
        std::unique_ptr<zip_t, decltype(&zip_discard)> za(
            zip_open(QFile::encodeName(path("doc.zip")).constData(), ZIP_RDONLY, &err), &zip_discard);
        ASSERT_NE(za, nullptr);
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // Index 0 is the sole entry, as the size was asserted above.
        ASSERT_EQ(zip_file_get_external_attributes(za.get(), 0, 0, &system, &attributes), 0);
        EXPECT_EQ(system, ZIP_OPSYS_UNIX);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path("doc.xml")).constData(), &st), 0);
        // The upper 16 bits hold the Unix mode, file type included. Owner read and write, 0600,
        // must give 0100600. The expected mode comes from stat(), so it is what the file system
        // really holds.
        EXPECT_EQ(attributes >> 16, S_IFREG | (st.st_mode & 07777));
    }
}

// path() puts the temporary folder before base and file, so the base "" means that folder with a
// trailing separator. The cases share out.zip, so a single entry also depends on each call
// replacing the archive of the one before.
TEST_F(FileHelpers, EntryNamesAreRelativeToBaseDirectory) {
    QDir().mkpath(path("sub/deeper"));
    writeFile(path("a.xml"), "a");
    writeFile(path("sub/deeper/b.xml"), "b");
    writeFile(path("sub/a.xml"), "same name below");
    struct Case {
        const char *base, *file, *entry;
    } cases[] = {
        {"", "a.xml", "a.xml"},                      // directly inside: the bare name
        {"sub", "sub/deeper/b.xml", "deeper/b.xml"}, // base without a trailing separator
        {"", "sub/deeper/b.xml", "sub/deeper/b.xml"},
        {"sub/deeper/", "a.xml", "a.xml"}, // outside the base: no ".." in the name
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        Slot slot;
        ASSERT_EQ(
            zipExt(slot, path(QString::fromUtf8(c.base)), path(QString::fromUtf8(c.file)), path("out.zip")),
            BREVIK_OK);
        const auto archive = entries(path("out.zip"));
        ASSERT_EQ(archive.size(), 1u) << "a plain path adds that one file, not its namesakes below";
        EXPECT_EQ(archive.begin()->first, c.entry);
    }
}

// The archive is made inside the folder being searched, so a mask of "*" matches its name too.
TEST_F(FileHelpers, WildcardMaskSearchesSubfoldersButNeverTheArchive) {
    QDir().mkpath(path("sub"));
    writeFile(path("a.xml"), "a");
    writeFile(path("b.txt"), "b");
    writeFile(path("sub/c.xml"), "c");
    Slot slot;
    ASSERT_EQ(zipExt(slot, dir(), path("*"), path("all.zip")), BREVIK_OK);
    const auto all = entries(path("all.zip"));
    // Three files and nothing else: the folder sub gets no entry of its own.
    EXPECT_EQ(all.size(), 3u);
    EXPECT_EQ(all.count("all.zip"), 0u);
    EXPECT_EQ(all.count("sub/c.xml"), 1u);

    Slot xml;
    ASSERT_EQ(zipExt(xml, dir(), path("?.xml"), path("xml.zip")), BREVIK_OK);
    const auto onlyXml = entries(path("xml.zip"));
    EXPECT_EQ(onlyXml.size(), 2u);
    // A map's count is 0 or 1, so a sum of 2 means both names are there. "?" stands for one
    // character, and b.txt drops out by its extension.
    EXPECT_EQ(onlyXml.count("a.xml") + onlyXml.count("sub/c.xml"), 2u);
}

// A failed call must change neither the output string nor an archive already on disk, whose old
// content is compared afterwards.
TEST_F(FileHelpers, NothingToAddFailsAndKeepsSlotAndArchive) {
    writeFile(path("doc.zip"), "kept");
    Slot slot;
    EXPECT_EQ(zipExt(slot, dir(), path("missing.xml"), path("doc.zip")), BREVIK_E_FILE);
    EXPECT_TRUE(slot.untouched());
    EXPECT_EQ(readAll(path("doc.zip")), QByteArray("kept"));

    // An archive in a folder that does not exist cannot be made.
    writeFile(path("doc.xml"), kXml);
    Slot noFolder;
    // Only failure as such is required here, not a particular code.
    EXPECT_NE(zipExt(noFolder, dir(), path("doc.xml"), path("nowhere/doc.zip")), BREVIK_OK);
    EXPECT_TRUE(noFolder.untouched());

    EXPECT_EQ(ZipContent_ext(nullptr, nullptr, nullptr, nullptr), BREVIK_E_ARGUMENT);
}

// The argument is put directly before "tmp.xml" and "tmp.zip", so a folder needs its trailing
// separator; without one its last part becomes the start of the file name.
TEST_F(FileHelpers, ZipContentJoinsPrefixWithoutSeparator) {
    writeFile(path("tmp.xml"), kXml);
    Slot withSep;
    ASSERT_EQ(ZipContent(withSep.ptr(), bstr(dir()).get()), BREVIK_OK);
    ASSERT_TRUE(QFile::exists(path("tmp.zip")));
    EXPECT_EQ(entries(path("tmp.zip")).count("tmp.xml"), 1u);
    EXPECT_EQ(bytesOf(withSep.get()), readAll(path("tmp.zip")).toStdString());

    // "…/job" gives "…/jobtmp.xml" and "…/jobtmp.zip".
    writeFile(path("jobtmp.xml"), kXml);
    Slot noSep;
    ASSERT_EQ(ZipContent(noSep.ptr(), bstr(path("job")).get()), BREVIK_OK);
    ASSERT_TRUE(QFile::exists(path("jobtmp.zip")));
    const auto archive = entries(path("jobtmp.zip"));
    ASSERT_EQ(archive.size(), 1u);
    // The entry carries the joined file name but no folder.
    EXPECT_EQ(archive.begin()->first, "jobtmp.xml");

    Slot missing;
    EXPECT_NE(ZipContent(missing.ptr(), bstr(path("none/")).get()), BREVIK_OK);
    EXPECT_TRUE(missing.untouched());
}

TEST_F(FileHelpers, ZipAndBase64ContentEncodesTheArchiveBytes) {
    writeFile(path("tmp.xml"), kXml.repeated(20));
    Slot slot;
    ASSERT_EQ(ZipAndBase64Content(slot.ptr(), bstr(dir()).get()), BREVIK_OK);
    QString text = slot.text();
    // The line lengths have to be checked before the decoding below, because remove() takes the
    // line breaks out of text itself.
    for (const QString &line : text.split(QStringLiteral("\r\n")))
        EXPECT_LE(line.size(), 76);
    const QByteArray decoded = QByteArray::fromBase64(text.remove(QStringLiteral("\r\n")).toLatin1());
    EXPECT_EQ(decoded, readAll(path("tmp.zip")));
}

// Defined in a C source, so it needs C linkage here for the linker to find it.
extern "C" int brevikFromC(void);

TEST(Base64Content, ServesCallersInC) {
    EXPECT_EQ(brevikFromC(), 1);
}

// The Polish sample has 17 characters, nine of them two bytes long in UTF-8. That makes 26 bytes,
// hence 36 characters of Base64 ending in one "=".
TEST(Base64Content, LinesOf76JoinedByCrLfWithUtf8Bytes) {
    struct Case {
        QString in;
        QString out;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("f"), QStringLiteral("Zg==")},
        {QStringLiteral("Zażółć gęślą jaźń"), QStringLiteral("WmHFvMOzxYLEhyBnxJnFm2zEhSBqYcW6xYQ=")},
    };
    for (const Case &c : cases) {
        Slot slot;
        ASSERT_EQ(Base64Content(slot.ptr(), bstr(c.in).get()), BREVIK_OK);
        EXPECT_EQ(slot.text(), c.out) << c.in.toStdString();
    }

    // 57 bytes make exactly one line of 76; more start a second line.
    for (const int n : {57, 58, 57 * 3, 200}) {
        const QString in(n, QLatin1Char('x'));
        Slot slot;
        ASSERT_EQ(Base64Content(slot.ptr(), bstr(in).get()), BREVIK_OK);
        const QString text = slot.text();
        EXPECT_FALSE(text.endsWith(QStringLiteral("\r\n")));
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        // Rounds up: 57 gives 113 / 57 = 1 line, 58 gives 114 / 57 = 2, and 200 gives 256 / 57 =
        // 4.
        EXPECT_EQ(lines.size(), (n + 56) / 57) << n;
        for (int i = 0; i < lines.size(); ++i) {
            if (i + 1 < lines.size())
                EXPECT_EQ(lines[i].size(), 76);
            else
                EXPECT_LE(lines[i].size(), 76);
        }
        // 57 is a multiple of 3, so full lines carry no padding and the joined lines decode as one
        // text.
        EXPECT_EQ(QByteArray::fromBase64(lines.join(QString()).toLatin1()), in.toUtf8());
    }
}

// The call hashes the file "tmp.zip" behind the given prefix, whatever it contains. An empty file
// is no error and gives the digest of no bytes; the digits are upper case.
TEST_F(FileHelpers, Md5FromFileContent) {
    struct Case {
        QByteArray content;
        const char *md5;
    } cases[] = {
        {QByteArray(), "D41D8CD98F00B204E9800998ECF8427E"},
        {QByteArray("abc"), "900150983CD24FB0D6963F7D28E17F72"},
    };
    for (const Case &c : cases) {
        writeFile(path("tmp.zip"), c.content);
        Slot slot;
        ASSERT_EQ(MD5FromFileContent(slot.ptr(), bstr(dir()).get()), BREVIK_OK);
        EXPECT_EQ(slot.text(), QString::fromLatin1(c.md5));
    }

    // The file has to go first, both for the missing case and because the folder made below takes
    // the same name.
    QFile::remove(path("tmp.zip"));
    Slot missing;
    EXPECT_EQ(MD5FromFileContent(missing.ptr(), bstr(dir()).get()), BREVIK_E_FILE);
    EXPECT_TRUE(missing.untouched());

    QDir().mkpath(path("tmp.zip")); // a folder of that name is no file either
    Slot folder;
    EXPECT_EQ(MD5FromFileContent(folder.ptr(), bstr(dir()).get()), BREVIK_E_FILE);
    EXPECT_TRUE(folder.untouched());
}
