/*
 * Checks the bindings that load an outside library from the program folder, look up one function,
 * call it and unload the library again. A call can fail at loading, at the lookup or inside the
 * function, and each has its own message, which the tests compare word for word. The tests bring
 * these about by changing what lies in the folder: no file, a file that is no library, a library
 * without the functions, and a full one. The rest covers how text crosses the border: arguments
 * packed as UTF-8, and results that must outlive the library.
 */
#include "submission/DllLib.h"

#include "SubmissionTestSupport.h"
#include "common/TestHome.h"
#include "shell/PathInit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// A program folder of its own, with or without brevik beside the program.
class DllLibTest : public ::testing::Test {
protected:
    // The folder starts without libraries; a test adds those it needs, so the missing-library case
    // needs no clean-up. The trailing slash lets file names be appended directly.
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        folder = home.path() + QLatin1Char('/');
        paths = std::make_unique<TPathInit>(folder);
    }

    void installBrevik() {
        ASSERT_TRUE(
            QFile::copy(TestHome::binDir() + TdllLib::BrevikFileName(), folder + TdllLib::BrevikFileName()))
            << "build the brevik target first";
    }

    // The message of the error a call raises, or "no error".
    QString failureOf(const QString &func, const QString &p1 = QString(), const QString &p2 = QString(),
                      const QString &p3 = QString()) {
        // Success returns a fixed text, so a call that wrongly succeeds shows up as a plain
        // difference in the comparison.
        try {
            TdllLib::GetEDeklDLLFunction(func, p1, p2, p3);
        } catch (const EDllLibError &e) {
            return e.message();
        }
        return QStringLiteral("no error");
    }

    // RTLD_NOLOAD gives a handle only if the library is already in the process and does not load
    // it.
    bool brevikStillLoaded() const {
        void *h =
            dlopen(QFile::encodeName(folder + TdllLib::BrevikFileName()).constData(), RTLD_NOW | RTLD_NOLOAD);
        // A handle obtained this way counts as one more use, so it is closed again; otherwise the
        // check itself would keep the library loaded.
        if (h)
            dlclose(h);
        return h != nullptr;
    }

    QTemporaryDir home;
    QString folder;
    std::unique_ptr<TPathInit> paths;
};

} // namespace

TEST_F(DllLibTest, CallsExportFromProgramFolderAndReleasesIt) {
    installBrevik();
    const QString xml = folder + QStringLiteral("Zażółć.xml");
    QFile f(xml);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<JPK/>");
    // Flushes the text to disk before the library opens the file by its path.
    f.close();

    const QString zip = folder + QStringLiteral("Zażółć.zip");
    const QString content = TdllLib::GetEDeklDLLFunction(QStringLiteral("ZipContent_ext"), folder, xml, zip);
    QFile archive(zip);
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    // The text maps each byte of the archive to one character.
    EXPECT_EQ(content, QString::fromLatin1(archive.readAll()));
    EXPECT_TRUE(content.startsWith(QStringLiteral("PK")));
    EXPECT_FALSE(brevikStillLoaded());
}

TEST_F(DllLibTest, FailuresRaiseBrevikMessages) {
    EXPECT_EQ(failureOf(QStringLiteral("ZipContent_ext")),
              QStringLiteral("Błąd ładowania biblioteki \"libbrevik.so\""));

    installBrevik();
    // The name only extends a real one, so the lookup has to match in full.
    EXPECT_EQ(failureOf(QStringLiteral("ZipContent_extra")),
              QStringLiteral("Brak funkcji \"ZipContent_extra\" w bibliotece \"libbrevik.so\""));
    // The library is released on the failing path as well, here after a lookup that found nothing.
    EXPECT_FALSE(brevikStillLoaded());

    // A failed export (nothing to pack) reaches the caller only as the
    // call-failure message.
    EXPECT_EQ(failureOf(QStringLiteral("ZipContent_ext"), folder, folder + QStringLiteral("missing.xml"),
                        folder + QStringLiteral("missing.zip")),
              QStringLiteral("Nie można wywołać funkcji \"ZipContent_ext\" z biblioteki \"libbrevik.so\""));
    // A failed packing leaves no empty archive behind.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("missing.zip")));
    EXPECT_FALSE(brevikStillLoaded());
}

TEST_F(DllLibTest, BrokenLibraryFileGivesLoadMessage) {
    // The file exists but cannot be loaded, and the caller gets the same message as when it is
    // missing.
    QFile f(folder + TdllLib::BrevikFileName());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a shared object");
    f.close();
    EXPECT_EQ(failureOf(QStringLiteral("ZipContent_ext")),
              QStringLiteral("Błąd ładowania biblioteki \"libbrevik.so\""));
}

// The signing library and the two unused outside libraries.
namespace {

using Call = std::function<void()>;

// Pairs a binding with the name of the library function behind it. The two can differ:
// DoSignXMLFile2 calls DoSignXMLFile_WithSerial, and GetCert calls SelectX509Certificate. Messages
// use the library's name.
struct BindingRow {
    const char *function;
    Call call;
};

const QList<BindingRow> &vantelBindings() {
    static const QList<BindingRow> rows = {
        {"HttpsGetUni", [] { TdllLib::HttpsGetUni(QStringLiteral("x")); }},
        {"DoJpkInitUploadFile", [] { TdllLib::DoJpkInitUploadFile({}, {}, {}, {}, {}, {}); }},
        {"SendStreamHttpsUni", [] { TdllLib::SendStreamHttpsUni({}, {}); }},
        {"DoSignXMLFile", [] { TdllLib::DoSignXMLFile({}, {}); }},
        {"DoSignXMLFile_WithSerial", [] { TdllLib::DoSignXMLFile2({}, {}, {}); }},
        {"SelectX509Certificate", [] { TdllLib::GetCert(); }},
        {"SendJpkBlobToAzure", [] { TdllLib::SendJpkBlobToAzure({}, {}); }},
    };
    return rows;
}

// Does for a ready-made call what failureOf does for a function name; an exception of another type
// passes through and fails the test.
QString raised(const Call &call) {
    try {
        call();
    } catch (const EDllLibError &e) {
        return e.message();
    }
    return QStringLiteral("no error");
}

bool loaded(const QString &path) {
    void *h = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (h)
        dlclose(h);
    return h != nullptr;
}

} // namespace

TEST_F(DllLibTest, SigningLibraryMessagesPerFunction) {
    const QString lib = folder + TdllLib::VantelSignFileName();
    // The load message does not name the function, so one text fits the whole table.
    for (const BindingRow &row : vantelBindings())
        EXPECT_EQ(raised(row.call), QStringLiteral("Błąd ładowania biblioteki \"libVantelSignXML.so\""))
            << row.function;

    // This library loads but has none of the functions, which moves the failure from loading to
    // the lookup.
    ASSERT_TRUE(QFile::copy(subtest::fakesDir() + "empty/" + TdllLib::VantelSignFileName(), lib));
    for (const BindingRow &row : vantelBindings()) {
        EXPECT_EQ(raised(row.call),
                  QString("Brak funkcji \"%1\" w bibliotece \"libVantelSignXML.so\"").arg(row.function));
        EXPECT_FALSE(loaded(lib)) << row.function;
    }

    // QFile::copy refuses to overwrite, so the library without functions has to be removed first.
    QFile::remove(lib);
    ASSERT_TRUE(QFile::copy(subtest::fakesDir() + "full/" + TdllLib::VantelSignFileName(), lib));
    for (const BindingRow &row : vantelBindings()) {
        // The variable names the one function that is to throw, and is set anew for each row.
        subtest::EnvScope fault("FAKE_VANTEL_THROW", row.function);
        // The error raised inside reaches the caller only as the call failure.
        EXPECT_EQ(raised(row.call),
                  QString("Nie można wywołać funkcji \"%1\" z biblioteki \"libVantelSignXML.so\"")
                      .arg(row.function));
        EXPECT_FALSE(loaded(lib)) << row.function;
    }
}

TEST_F(DllLibTest, ResultsCopiedBeforeTheLibraryGoes) {
    const QString lib = folder + TdllLib::VantelSignFileName();
    ASSERT_TRUE(QFile::copy(subtest::fakesDir() + "full/" + TdllLib::VantelSignFileName(), lib));
    subtest::EnvScope cert("FAKE_VANTEL_CERT", QString("7F3A#Jan Kowalski - Wąsik#Certum CA").toUtf8());
    // The answer is split at #, so the " - " inside the name stays. The identifier comes first in
    // the answer and last in the result, after the dollar sign. The text is compared when the
    // library is already unloaded, so it must not point into the library's memory.
    EXPECT_EQ(TdllLib::GetCert(), QStringList{"Jan Kowalski - Wąsik - Certum CA$7F3A"});
    EXPECT_FALSE(loaded(lib));
    // A failed request answers with empty text.
    EXPECT_EQ(TdllLib::HttpsGetUni(TdllLib::PackUtf8("https://127.0.0.1:1/x")), QString());
    // A signing that fails inside the library comes back as the number 1 and raises nothing;
    // success is 0.
    EXPECT_EQ(TdllLib::DoSignXMLFile2(TdllLib::PackUtf8(folder + "a"), TdllLib::PackUtf8(folder + "b"),
                                      TdllLib::PackUtf8(QString())),
              1);
}

TEST(DllLibParsing, CertificateAnswer) {
    // An answer counts only with exactly three fields, that is two # signs; fewer or more give an
    // empty list. Fields may be empty and are not trimmed: " ID1 # Jan # Certum " keeps its
    // blanks, which gives two spaces on either side of the dash.
    const struct {
        const char *answer;
        QStringList lines;
    } rows[] = {
        {"ID1#Jan Kowalski#Certum", {"Jan Kowalski - Certum$ID1"}},
        {"ID1##Certum", {" - Certum$ID1"}},
        {"##", {" - $"}},
        {"ID1#Jan Kowalski", {}},
        {"ID1#Jan#Kowalski#Certum", {}},
        {"", {}},
        {" ID1 # Jan # Certum ", {" Jan  -  Certum $ ID1 "}},
    };
    for (const auto &r : rows)
        EXPECT_EQ(TdllLib::ParseCertificateAnswer(QString::fromUtf8(r.answer)), r.lines) << r.answer;
}

// Packing lays the UTF-8 bytes in memory two to a 16-bit unit and ends them with zeros, so a
// library can read the string's memory as a C string.
TEST(DllLibParsing, Utf8PackingTwoBytesPerUnit) {
    const QString path = "/dane/Zażółć gęślą/plik.xml";
    const QString packed = TdllLib::PackUtf8(path);
    const QByteArray utf8 = path.toUtf8();
    // Looks at the units as they lie in memory, which is what the library receives.
    const QByteArray raw(reinterpret_cast<const char *>(packed.utf16()), packed.size() * 2);
    EXPECT_EQ(raw.left(utf8.size()), utf8);
    EXPECT_EQ(raw.mid(utf8.size()), QByteArray(raw.size() - utf8.size(), '\0'));
    EXPECT_GE(raw.size() - utf8.size(), 1);
    // This path has 27 characters and 34 bytes, so it takes 36 / 2 = 18 units and ends in two zero
    // bytes. An odd length such as 5 gives 3 units and one zero byte. Empty text still gets one
    // unit.
    EXPECT_EQ(packed.size(), (utf8.size() + 2) / 2);
    // Each Polish letter is two bytes of UTF-8.
    EXPECT_EQ(utf8.size(), path.size() + 7);
    EXPECT_EQ(TdllLib::PackUtf8(QString()).size(), 1);
}

TEST_F(DllLibTest, PolishPathReachesTheLibraryAsUtf8) {
    const QString lib = folder + TdllLib::VantelSignFileName();
    ASSERT_TRUE(QFile::copy(subtest::fakesDir() + "full/" + TdllLib::VantelSignFileName(), lib));
    const QString log = folder + "calls.log";
    // The fake library appends its calls to this file, so what arrived can be compared byte for
    // byte.
    subtest::EnvScope logScope("FAKE_VANTEL_LOG", QFile::encodeName(log));
    const QString in = folder + "Zażółć gęślą jaźń.upload.xml";
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<InitUpload/>");
    f.close();
    const QString out = folder + "Zażółć gęślą jaźń.upload.xades.xml";
    // "A1" is packed into two units, four bytes with two zeros at the end; the log line below
    // shows that the zeros are not taken as part of the text.
    EXPECT_EQ(TdllLib::DoSignXMLFile2(TdllLib::PackUtf8(in), TdllLib::PackUtf8(out), TdllLib::PackUtf8("A1")),
              0);
    EXPECT_TRUE(QFile::exists(out));
    QFile calls(log);
    ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
    EXPECT_EQ(calls.readAll(), ("DoSignXMLFile_WithSerial|" + in + "|" + out + "|A1\n").toUtf8());
}

TEST_F(DllLibTest, UnusedOutsideLibraries) {
    // The load message of these libraries begins with a small letter, unlike that of the two
    // above, and the comparison is exact. OpenEpuapDll looks up a function of another name,
    // OpenURL.
    const struct {
        QString file;
        Call call;
        QString load, missing;
    } rows[] = {
        {TdllLib::TalironFileName(), [] { TdllLib::OpenTalironDll("a", "b"); },
         "błąd ładowania biblioteki \"libTaliron.so\"",
         "Brak funkcji \"OpenTalironDll\" w bibliotece \"libTaliron.so\""},
        {TdllLib::TalironFileName(), [] { TdllLib::CheckXMLDll("a", "b"); },
         "błąd ładowania biblioteki \"libTaliron.so\"",
         "Brak funkcji \"CheckXMLDll\" w bibliotece \"libTaliron.so\""},
        {TdllLib::EpuapFileName(), [] { TdllLib::OpenEpuapDll("https://epuap.gov.pl"); },
         "błąd ładowania biblioteki \"libepuap.so\"",
         "Brak funkcji \"OpenURL\" w bibliotece \"libepuap.so\""},
    };
    for (const auto &r : rows) {
        // Two rows share one library file, so the folder is cleared before and after each row; the
        // load failure needs the file gone.
        QFile::remove(folder + r.file);
        EXPECT_EQ(raised(r.call), r.load);
        ASSERT_TRUE(QFile::copy(subtest::fakesDir() + "empty/" + r.file, folder + r.file));
        EXPECT_EQ(raised(r.call), r.missing);
        QFile::remove(folder + r.file);
    }
    for (const QString &file : {TdllLib::TalironFileName(), TdllLib::EpuapFileName()})
        ASSERT_TRUE(QFile::copy(subtest::fakesDir() + "full/" + file, folder + file));
    // The returned text holds both arguments, which shows that they arrived and in which order.
    EXPECT_EQ(TdllLib::OpenTalironDll("xsd/", "scalony.xml"), "otwarto:xsd/|scalony.xml");
    // In the full libraries these two functions are found but fail when called, which covers the
    // third message.
    EXPECT_EQ(raised([] { TdllLib::CheckXMLDll("a", "b"); }),
              "Nie można wywołać funkcji \"CheckXMLDll\" z biblioteki \"libTaliron.so\"");
    EXPECT_EQ(raised([] { TdllLib::OpenEpuapDll("u"); }),
              "Nie można wywołać funkcji \"OpenURL\" z biblioteki \"libepuap.so\"");
}
