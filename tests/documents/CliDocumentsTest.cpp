#include "DocumentsTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

using namespace doctest;

// store, list, export and render as a user runs them, on a folder of their own.
TEST(CliDocuments, StoreListExportRender) {
    TestHome home(TestHome::Db::Upgraded);
    QTemporaryDir dir;
    const QString file = dir.filePath("jpk.xml");
    ASSERT_TRUE(QFile::copy(fixture("v3-a.xml"), file));
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    QString out, err;
    ASSERT_EQ(home.runCli({"store", file}, &out, &err), 0) << err.toStdString();
    const QStringList lines = out.trimmed().split('\n');
    bool ok = false;
    const int id = lines.last().trimmed().toInt(&ok);
    ASSERT_TRUE(ok) << out.toStdString();
    // The user's file is never changed or deleted.
    EXPECT_EQ(readText(file), readText(fixture("v3-a.xml")));

    ASSERT_EQ(home.runCli({"list"}, &out, &err), 0) << err.toStdString();
    const QStringList fields = out.trimmed().split('\t');
    ASSERT_EQ(fields.size(), 8) << out.toStdString();
    EXPECT_EQ(fields[0].toInt(), id);
    EXPECT_EQ(fields[1], "5261040828");
    EXPECT_EQ(fields[2], QString::fromUtf8("Hurtownia Łącz & Syn Sp. z o.o."));
    EXPECT_EQ(fields[3], "2018-01-01..2018-01-31");
    EXPECT_EQ(fields[5], "-");
    EXPECT_EQ(fields[7], "NIE");

    const QString exported = dir.filePath("out.xml");
    ASSERT_EQ(home.runCli({"export", QString::number(id), exported}, &out, &err), 0) << err.toStdString();
    EXPECT_TRUE(readText(exported).contains("<K_15>987654321.99</K_15>"));

    ASSERT_EQ(home.runCli({"render", QString::number(id), "head"}, &out, &err), 0) << err.toStdString();
    EXPECT_TRUE(out.startsWith("<html>")) << out.toStdString();
    EXPECT_TRUE(out.contains("<style")) << out.toStdString();
    EXPECT_TRUE(out.contains("5261040828")) << out.toStdString();

    // Refusals and usage errors.
    EXPECT_EQ(home.runCli({"export", "424242", dir.filePath("x.xml")}, &out, &err), 1);
    EXPECT_TRUE(err.contains("424242")) << err.toStdString();
    EXPECT_EQ(home.runCli({"render", "424242", "sum"}, &out, &err), 1);
    EXPECT_EQ(home.runCli({"render", QString::number(id), "wszystko"}, &out, &err), 2);
    EXPECT_EQ(home.runCli({"export", "abc", dir.filePath("x.xml")}, &out, &err), 2);
    EXPECT_EQ(home.runCli({"store", dir.filePath("brak.xml")}, &out, &err), 1);
    EXPECT_TRUE(err.contains("brak.xml")) << err.toStdString();
    // An invalid file is refused with the schema's message, in Polish.
    const QString invalid = dir.filePath("zly.xml");
    writeText(invalid, readText(fixture("v3-a.xml")).replace("<LpSprzedazy>2<", "<LpSprzedazy>0<"));
    EXPECT_EQ(home.runCli({"store", invalid}, &out, &err), 1);
    EXPECT_TRUE(err.contains(QString::fromUtf8("element LpSprzedazy: wartość „0” musi być większa")))
        << err.toStdString();
    EXPECT_EQ(home.runCli({"list"}, &out, &err), 0);
    EXPECT_EQ(out.trimmed().split('\n').size(), 1) << out.toStdString();
    // A file with entity declarations is refused before any entity is read.
    const QString hostile = dir.filePath("encje.xml");
    writeText(hostile, readText(fixture("v3-a.xml"))
                           .replace("<JPK xmlns",
                                    "<!DOCTYPE JPK [<!ENTITY e \"" + QString(20000, 'x') + "\">]><JPK xmlns")
                           .replace("Hurtownia", QString("&e;").repeated(20000)));
    EXPECT_EQ(home.runCli({"store", hostile}, &out, &err), 1);
    EXPECT_TRUE(err.contains("DOCTYPE")) << err.left(500).toStdString();
    EXPECT_EQ(home.runCli({"store"}, &out, &err), 2);
    EXPECT_TRUE(err.startsWith(QString::fromUtf8("użycie: taliron-cli"))) << err.toStdString();
}

// A newer document of a NIP renames the company; the older document keeps
// the name it was stored with, in the list as in its export.
TEST(CliDocuments, AnOlderDocumentKeepsItsOwnNameAfterANewerStore) {
    TestHome home(TestHome::Db::Upgraded);
    QTemporaryDir dir;
    const QString older = dir.filePath("stary.xml"), newer = dir.filePath("nowy.xml");
    writeText(older, readText(fixture("v3-a.xml")));
    writeText(newer, readText(fixture("v3-a.xml"))
                         .replace("Hurtownia Łącz &amp; Syn Sp. z o.o.", "Łącz i Synowie S.A.")
                         .replace("2018-01-31", "2018-02-28")
                         .replace("2018-01-", "2018-02-"));
    QString out, err;
    for (const QString &f : {older, newer})
        ASSERT_EQ(home.runCli({"store", f}, &out, &err), 0) << err.toStdString();
    ASSERT_EQ(home.runCli({"list"}, &out, &err), 0) << err.toStdString();
    const QStringList lines = out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2) << out.toStdString();
    EXPECT_EQ(lines[0].split('\t').value(2), QString::fromUtf8("Hurtownia Łącz & Syn Sp. z o.o."))
        << out.toStdString();
    EXPECT_EQ(lines[1].split('\t').value(2), QString::fromUtf8("Łącz i Synowie S.A."));
    const QString exported = dir.filePath("eksport.xml");
    ASSERT_EQ(home.runCli({"export", lines[0].split('\t').value(0), exported}, &out, &err), 0);
    EXPECT_TRUE(readText(exported).contains("Hurtownia Łącz &amp; Syn Sp. z o.o."));
}
