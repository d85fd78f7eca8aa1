/*
 * Takes a receipt from the database to a printed PDF through the command-line program. The program
 * stores a document, the test adds a sending and its receipt straight through the store class, and
 * the program then writes the PDF, whose text is read back and searched. The document number
 * printed by the first run links the steps, so their order is fixed.
 */
#include "PrintingTestSupport.h"

#include "common/TestHome.h"
#include "shell/PathInit.h"
#include "store/dmJPK.h"
#include "submission/SubmissionStore.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

namespace {
// Some values must not appear in print as they stand here: the character reference &#xF3; has to
// come out as ó, and the office is given only as the code 0202 while its name is expected in the
// PDF. NIP2 holds just a space.
const char *kUpo = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                   "<Potwierdzenie wersjaSchemy=\"6-0\">\r\n"
                   "<NazwaPodmiotuPrzyjmujacego>Ministerstwo Finans&#xF3;w</NazwaPodmiotuPrzyjmujacego>\r\n"
                   "<NumerReferencyjny>REF-0001</NumerReferencyjny>\r\n"
                   "<SkrotDokumentu>ZZEMD0SHu8b3AeRIOU30OcT9+nrxFTWHaXNdqnif9FQ=</SkrotDokumentu>\r\n"
                   "<SkrotZlozonejStruktury>d41d8cd98f00b204e9800998ecf8427e</SkrotZlozonejStruktury>\r\n"
                   "<NazwaStrukturyLogicznej>Schemat_JPK_VAT(3)_v1-1.xsd</NazwaStrukturyLogicznej>\r\n"
                   "<DataWplyniecia>2018-07-02T08:01:21.000+02:00</DataWplyniecia>\r\n"
                   "<StempelCzasu>MjAxOC0wNy0wMlQwODowMToyMS4wMDArMDI6MDA=</StempelCzasu>\r\n"
                   "<NIP1>5261040828</NIP1>\r\n"
                   "<NIP2> </NIP2><PESEL2>44051401458</PESEL2>\r\n"
                   "<KodUrzedu>0202</KodUrzedu>\r\n"
                   "<KodFormularza kodSystemowy=\"JPK_VAT (3)\">JPK_VAT</KodFormularza>\r\n"
                   "<Przyjeto>true</Przyjeto>\r\n"
                   "</Potwierdzenie>";

// Restores an environment variable when it goes.
struct EnvScope {
    QByteArray name, old;
    // Kept apart from old, because qgetenv returns an empty array both for an unset variable and
    // for an empty one. Both are read before the constructor body changes the environment.
    bool had;
    EnvScope(const char *n, const QByteArray &value)
        : name(n), old(qgetenv(n)), had(qEnvironmentVariableIsSet(n)) {
        // A null array removes the variable; an empty but non-null one sets it to an empty text.
        if (value.isNull())
            qunsetenv(n);
        else
            qputenv(n, value);
    }
    ~EnvScope() {
        if (had)
            qputenv(name.constData(), old);
        else
            qunsetenv(name.constData());
    }
};

TEST(CliUpoPdf, WritesTheStoredReceiptAsPdfWithoutADisplay) {
    if (!popplerPresent())
        GTEST_SKIP() << "pdftotext (poppler-utils) not installed: scripts/install-deps.sh installs it";
    TestHome home(TestHome::Db::Upgraded);
    const QString doc = home.file(QStringLiteral("doc.xml"));
    ASSERT_TRUE(QFile::copy(TestHome::fixturesDir() + QStringLiteral("documents/v3-a.xml"), doc));
    // QFile::copy takes over the permissions of the source, so a read-only fixture would give a
    // read-only copy.
    QFile::setPermissions(doc, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QString out, err;
    ASSERT_EQ(home.runCli({QStringLiteral("store"), doc}, &out, &err), 0) << err.toStdString();
    // The number is the last line of the output: "text\n12\n" gives "12". The outer trim drops the
    // final line break, which would otherwise leave an empty last line.
    const QString id = out.trimmed().split(QLatin1Char('\n')).last().trimmed();
    QString company;
    {
        // The inner block destroys the store and its database module before the program is run
        // again on the same database.
        TPathInit paths(home.path());
        TdmJPK dm;
        TSubmissionStore store(dm.Connection());
        // The sending is recorded first, and the receipt is saved under the same reference number.
        store.SaveSent(id.toInt(), QStringLiteral("REF-0001"), QDateTime::currentDateTime(), true);
        store.SaveUpo(id.toInt(), QStringLiteral("REF-0001"), QByteArray(kUpo));
        company = store.Load(id.toInt()).companyName;
    }
    // With an empty name the search for "Nazwa firmy: " below would pass without any company
    // printed.
    ASSERT_FALSE(company.isEmpty());

    const QString pdf = home.file(QStringLiteral("upo.pdf"));
    {
        // No display, and a platform that would need one.
        EnvScope display("DISPLAY", QByteArray());
        // xcb is Qt's X11 platform and cannot start without a display, so the run succeeds only if
        // the command does not depend on it.
        EnvScope platform("QT_QPA_PLATFORM", "xcb");
        ASSERT_EQ(home.runCli({QStringLiteral("upo"), id, QStringLiteral("--pdf"), pdf}, &out, &err), 0)
            << err.toStdString();
    }
    EXPECT_TRUE(out.contains(QStringLiteral("Zapisano wydruk UPO dokumentu nr ") + id)) << out.toStdString();
    // Joins line breaks and runs of spaces into single spaces, so a value wrapped by the page
    // layout is still found.
    const QString text = pdfText(pdf).simplified();
    for (const QString &value :
         {QStringLiteral("Ministerstwo Finansów"), QStringLiteral("REF-0001"),
          QStringLiteral("ZZEMD0SHu8b3AeRIOU30OcT9+nrxFTWHaXNdqnif9FQ="),
          QStringLiteral("Schemat_JPK_VAT(3)_v1-1.xsd"), QStringLiteral("2018-07-02T08:01:21.000+02:00"),
          QStringLiteral("5261040828"), QStringLiteral("44051401458"),
          QStringLiteral("URZĄD SKARBOWY W BOLESŁAWCU"), QString(QStringLiteral("Nazwa firmy: ") + company)})
        EXPECT_TRUE(text.contains(value)) << value.toStdString() << "\n" << text.toStdString();

    // The option without its file name must end with exit code 2.
    EXPECT_EQ(home.runCli({QStringLiteral("upo"), id, QStringLiteral("--pdf")}, &out, &err), 2);
}
} // namespace
