#include "submission/DllLib.h"

#include "common/TestHome.h"
#include "shell/PathInit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// A program folder of its own, with or without brevik beside the program.
class DllLibTest : public ::testing::Test {
protected:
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
        try {
            TdllLib::GetEDeklDLLFunction(func, p1, p2, p3);
        } catch (const EDllLibError &e) {
            return e.message();
        }
        return QStringLiteral("no error");
    }

    bool brevikStillLoaded() const {
        void *h =
            dlopen(QFile::encodeName(folder + TdllLib::BrevikFileName()).constData(), RTLD_NOW | RTLD_NOLOAD);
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
    EXPECT_EQ(failureOf(QStringLiteral("ZipContent_extra")),
              QStringLiteral("Brak funkcji \"ZipContent_extra\" w bibliotece \"libbrevik.so\""));
    EXPECT_FALSE(brevikStillLoaded());

    // A failed export (nothing to pack) reaches the caller only as the
    // call-failure message.
    EXPECT_EQ(failureOf(QStringLiteral("ZipContent_ext"), folder, folder + QStringLiteral("missing.xml"),
                        folder + QStringLiteral("missing.zip")),
              QStringLiteral("Nie można wywołać funkcji \"ZipContent_ext\" z biblioteki \"libbrevik.so\""));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("missing.zip")));
    EXPECT_FALSE(brevikStillLoaded());
}

TEST_F(DllLibTest, BrokenLibraryFileGivesLoadMessage) {
    QFile f(folder + TdllLib::BrevikFileName());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a shared object");
    f.close();
    EXPECT_EQ(failureOf(QStringLiteral("ZipContent_ext")),
              QStringLiteral("Błąd ładowania biblioteki \"libbrevik.so\""));
}
