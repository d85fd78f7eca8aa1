/*
 * Runs the command-line program as a separate process and checks its exit codes, its Polish output
 * and the files it writes. Each test first makes sure that its temporary home has schemas and is
 * skipped when there are none. Across the tests 0 stands for success, 1 for files that fail or a
 * merge that cannot go ahead, 2 for wrong usage and 3 for a companion program that cannot be
 * started. Outputs go to temporary folders, while the inputs are mostly shared fixtures that must
 * stay unchanged.
 */
#include "JpkTestSupport.h"

#include "common/TestHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace jpktest;

namespace {
// A program folder whose xsd/ holds JPK_VAT schemas: the program's own, or
// else the official ones copied in; false when neither exists.
bool homeWithSchemas(TestHome &home) {
    const QString xsd = home.file(QStringLiteral("xsd/"));
    // Schemas already in the home win, and the reference copy is then not touched.
    if (!QDir(xsd).entryList({QStringLiteral("Schemat_JPK_VAT*.xsd")}, QDir::Files).isEmpty())
        return true;
    const QString ref = TestHome::referenceDir();
    if (ref.isEmpty())
        return false;
    QDir().mkpath(xsd);
    for (const QString &f :
         QDir(ref + QStringLiteral("xsd")).entryList({QStringLiteral("*.xsd")}, QDir::Files))
        QFile::copy(ref + QStringLiteral("xsd/") + f, xsd + f);
    return true;
}
QString fx(const QString &rel) {
    return fixture(rel);
}
} // namespace

// Covers the three outcomes of validate: all files good, a file that does not exist, and no file
// given.
TEST(CliXml, ValidateReportsEachFile) {
    TestHome home;
    if (!homeWithSchemas(home))
        GTEST_SKIP() << "no JPK_VAT schema files (data/xsd or reference)";
    QString out, err;
    EXPECT_EQ(home.runCli({QStringLiteral("validate"), fx(QStringLiteral("jpkxml/v3-feb.xml")),
                           fx(QStringLiteral("jpkxml/v1.xml"))},
                          &out, &err),
              0)
        << err.toStdString();
    // The numbers follow the order of the arguments, and just the file name is printed, without
    // its folder.
    EXPECT_EQ(out, QStringLiteral(
                       "1. √ Poprawny JPK\nPlik: \"v3-feb.xml\"\n2. √ Poprawny JPK\nPlik: \"v1.xml\"\n"));

    QTemporaryDir tmp;
    // The path lies in a new temporary folder and is never created, so the file is certain to be
    // missing.
    const QString missing = tmp.filePath(QStringLiteral("brak.xml"));
    EXPECT_EQ(home.runCli({QStringLiteral("validate"), missing}, &out, &err), 1);
    EXPECT_EQ(
        out, QStringLiteral("1. ✗ Niepoprawny JPK\nPlik: \"brak.xml\"\nNie istnieje w podanym katalogu !\n"));
    EXPECT_EQ(home.runCli({QStringLiteral("validate")}, &out, &err), 2);
}

// Differing basic header attributes make the group wrong and give exit code 1; differing
// additional attributes only add a warning and leave it at 0.
TEST(CliXml, CheckPrintsTheHeaderReportInLogOrder) {
    TestHome home;
    if (!homeWithSchemas(home))
        GTEST_SKIP() << "no JPK_VAT schema files (data/xsd or reference)";
    QString out, err;
    EXPECT_EQ(home.runCli({QStringLiteral("check"), fx(QStringLiteral("jpkxml/v3-feb.xml")),
                           fx(QStringLiteral("jpkxml/v3-jan.xml"))},
                          &out, &err),
              1);
    const QStringList lines = out.split(QLatin1Char('\n'));
    // Guards the indexes below: the verdict is expected on the fifth and sixth lines, which are
    // entries 4 and 5.
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[4], QStringLiteral("╳ Grupa niepoprawna"));
    EXPECT_EQ(lines[5], QStringLiteral("Niezgodne podstawowe atrybuty w nagłówkach plików JPK"));

    EXPECT_EQ(home.runCli({QStringLiteral("check"), fx(QStringLiteral("jpkxml/v2-krakow.xml")),
                           fx(QStringLiteral("jpkxml/v2-krakow-upper.xml"))},
                          &out, &err),
              0);
    EXPECT_TRUE(out.contains(QStringLiteral("√ Grupa poprawna\n1. Uwaga !\nNiezgodne dodatkowe atrybuty")))
        << out.toStdString();
}

// The two inputs name different cities, so the first run must stop, list the choices and write
// nothing. The second run repeats it with --city and must succeed.
TEST(CliXml, MergeAsksForTheCityThenWrites) {
    TestHome home;
    if (!homeWithSchemas(home))
        GTEST_SKIP() << "no JPK_VAT schema files (data/xsd or reference)";
    QTemporaryDir tmp;
    const QString target = tmp.filePath(QStringLiteral("wynik.xml"));
    const QStringList inputs = {fx(QStringLiteral("jpkxml/v2-krakow.xml")),
                                fx(QStringLiteral("jpkxml/v2.xml"))};
    QString out, err;
    EXPECT_EQ(
        home.runCli(QStringList{QStringLiteral("merge"), QStringLiteral("-o"), target} + inputs, &out, &err),
        1);
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(
        out.contains(QStringLiteral("Wybierz nazwę miejscowości (--city):\n  1. Kraków\n  2. Warszawa\n")))
        << out.toStdString();

    EXPECT_EQ(home.runCli(QStringList{QStringLiteral("merge"), QStringLiteral("-o"), target,
                                      QStringLiteral("--city"), QStringLiteral("Kraków")} +
                              inputs,
                          &out, &err),
              0)
        << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.endsWith(QStringLiteral("√ Utworzono JPK:\n\"") + target + QStringLiteral("\"\n")));
    // Looks into the written file, since the success message alone would not show that the chosen
    // city was used.
    EXPECT_TRUE(readText(target).contains(QStringLiteral("<Miejscowosc>Kraków</Miejscowosc>")));

    // A broken file in the group: refused, nothing written.
    const QString broken = tmp.filePath(QStringLiteral("zly.xml"));
    // The root element is never closed, so this is not well-formed XML.
    writeText(broken, QStringLiteral("<JPK>"));
    // A new output name is needed because target exists by now and could not show that nothing was
    // written.
    const QString other = tmp.filePath(QStringLiteral("inny.xml"));
    EXPECT_EQ(
        home.runCli({QStringLiteral("merge"), QStringLiteral("-o"), other, inputs[0], broken}, &out, &err),
        1);
    EXPECT_FALSE(QFile::exists(other));
    EXPECT_TRUE(out.startsWith(
        QStringLiteral("╳ Scalenie nie może być wykonane\nWybrana grupa zawiera błędne pliki JPK\n")));
    // The rows gathered while checking leave no spill behind either way.
    EXPECT_TRUE(QDir(tmp.path()).entryList({QStringLiteral("taliron-join-*")}, QDir::Files).isEmpty());

    // Usage errors in Polish too; an output that is one of the inputs is refused.
    const QString input = readText(inputs[0]);
    EXPECT_EQ(home.runCli({QStringLiteral("merge"), QStringLiteral("-o"), inputs[0], inputs[0]}, &out, &err),
              2);
    EXPECT_TRUE(err.startsWith(QStringLiteral("Plik wynikowy nie może być jednym z plików scalanych")))
        << err.toStdString();
    EXPECT_EQ(readText(inputs[0]), input);
    // An unknown option and, below, an unknown command both give code 2, each with its own first
    // line followed by the usage text.
    EXPECT_EQ(home.runCli({QStringLiteral("merge"), QStringLiteral("--bez-sensu")}, &out, &err), 2);
    EXPECT_TRUE(err.startsWith(QStringLiteral("Nieznana opcja: --bez-sensu\nużycie: taliron-cli")))
        << err.toStdString();
    EXPECT_EQ(home.runCli({QStringLiteral("scal")}, &out, &err), 2);
    EXPECT_TRUE(err.startsWith(QStringLiteral("Nieznane polecenie: scal\nużycie:"))) << err.toStdString();
}

// taliron-cli checks and merges on its own; every other command goes to
// taliron-cli-full beside it, and without it the user is told so.
TEST(CliXml, XmlCommandsRunWithoutTheWholeProgram) {
    TestHome home;
    if (!homeWithSchemas(home))
        GTEST_SKIP() << "no JPK_VAT schema files (data/xsd or reference)";
    // The program is copied alone into an empty folder, so taliron-cli-full is not beside it.
    QTemporaryDir alone;
    const QString cli = alone.filePath(QStringLiteral("taliron-cli"));
    ASSERT_TRUE(QFile::copy(TestHome::binDir() + QStringLiteral("taliron-cli"), cli));
    // Starts the copy rather than the built program. The --home option points it to the folder
    // with the schemas, as there are none next to the copy.
    auto run = [&](const QStringList &args, QString *out, QString *err) {
        QProcess p;
        p.start(cli, QStringList{QStringLiteral("--home"), home.file(QString())} + args);
        // On a timeout or a failed start -1 is returned, which matches none of the expected codes,
        // and out and err keep their old contents.
        if (!p.waitForFinished(60000))
            return -1;
        *out = QString::fromUtf8(p.readAllStandardOutput());
        *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    };
    QString out, err;
    EXPECT_EQ(run({QStringLiteral("validate"), fx(QStringLiteral("jpkxml/v3-feb.xml"))}, &out, &err), 0)
        << err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Poprawny JPK"))) << out.toStdString();
    // list is not one of the commands handled by this program itself, so it needs the missing
    // companion.
    EXPECT_EQ(run({QStringLiteral("list")}, &out, &err), 3);
    EXPECT_TRUE(err.startsWith(QStringLiteral("Nie można uruchomić ")) &&
                err.contains(QStringLiteral("taliron-cli-full")))
        << err.toStdString();
}
