#include "DocumentsTestSupport.h"

#include "../store/StoreTestUtil.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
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

// A database as it stood before JPK_V7 documents were kept comes forward
// with every document: the same documents, rebuilt to the same files, and
// it then takes a JPK_V7 file.
TEST(CliDocuments, TheUpgradeForJpkV7KeepsEveryDocument) {
    TestHome home(TestHome::Db::Upgraded);
    QTemporaryDir dir;
    QString out, err;
    for (const char *f : {"v1-a.xml", "v2-a.xml", "v3-a.xml"})
        ASSERT_EQ(home.runCli({"store", fixture(QString::fromLatin1(f))}, &out, &err), 0)
            << err.toStdString();
    auto exportAll = [&](const QString &suffix) {
        QStringList files;
        for (int id = 1; id <= 3; ++id) {
            const QString path = dir.filePath(QStringLiteral("%1-%2.xml").arg(id).arg(suffix));
            EXPECT_EQ(home.runCli({"export", QString::number(id), path}, &out, &err), 0) << err.toStdString();
            files << readText(path);
        }
        return files;
    };
    const QStringList before = exportAll(QStringLiteral("before"));
    {
        TestDb db(home);
        for (const char *sql :
             {"DROP TABLE JPK_V7_SPRZEDAZWIERSZE", "DROP TABLE JPK_V7_ZAKUPWIERSZE",
              "DROP TABLE JPK_V7_DEKLARACJE", "DROP INDEX IX_JPK_SPRZEDAZ_LP", "DROP INDEX IX_JPK_ZAKUP_LP",
              "ALTER TABLE JPK_NAGLOWKI DROP ROK, DROP MIESIAC, DROP IMIEPIERWSZE, DROP NAZWISKO, "
              "DROP DATAURODZENIA, DROP TELEFON, DROP OSOBAFIZYCZNA, DROP EWIDENCJA"})
            db.exec(QString::fromLatin1(sql));
    }
    ASSERT_EQ(home.runCli({"list"}, &out, &err), 0) << err.toStdString(); // the upgrade runs here
    EXPECT_EQ(out.trimmed().split('\n').size(), 3) << out.toStdString();
    EXPECT_EQ(exportAll(QStringLiteral("after")), before);
    {
        TestDb db(home);
        EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM JPK_V7_DEKLARACJE").toInt(), 0);
    }
    const QString v7 = dir.filePath("v7.xml");
    ASSERT_TRUE(QFile::copy(TestHome::sourceDir() + "tests/fixtures/documents/v7m3.xml", v7));
    EXPECT_EQ(home.runCli({"store", v7}, &out, &err), 0) << err.toStdString();
}

// The declaration view holds every position the database keeps for a
// JPK_V7M(3) document, each with its own value (whole zloty grouped, a
// mark as checked): the value follows its number before the next number.
TEST(CliDocuments, TheDeclarationViewShowsEveryStoredPosition) {
    TestHome home(TestHome::Db::Upgraded);
    QTemporaryDir dir;
    const QString v7 = dir.filePath("v7.xml");
    ASSERT_TRUE(QFile::copy(fixture("v7m3.xml"), v7));
    QFile::setPermissions(v7, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QString out, err;
    ASSERT_EQ(home.runCli({"store", v7}, &out, &err), 0) << err.toStdString();
    const QString id = out.trimmed().split('\n').last().trimmed();

    QList<QPair<QString, QString>> stored; // number, value as stored
    {
        TestDb db(home);
        QSqlQuery q(db.db());
        ASSERT_TRUE(q.exec("SELECT * FROM JPK_V7_DEKLARACJE WHERE ID_DOKUMENTU = " + id) && q.next());
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i) {
            const QString name = r.fieldName(i);
            if ((name.startsWith("P_") || name == "POUCZENIA") && !r.isNull(i))
                stored << qMakePair(name == "POUCZENIA" ? QString() : name.mid(2), r.value(i).toString());
        }
    }
    ASSERT_GE(stored.size(), 10);

    ASSERT_EQ(home.runCli({"render", id, "decl"}, &out, &err), 0) << err.toStdString();
    // The text as shown: tags gone, no-break spaces as blanks.
    QString text = out;
    text.replace(QRegularExpression("<[^>]*>"), " ")
        .replace("&nbsp;", " ")
        .replace("&#160;", " ")
        .replace(QChar(0xA0), ' ');
    text = text.simplified();
    for (const auto &[nr, value] : stored) {
        SCOPED_TRACE(QString("P_" + nr + " = " + value).toStdString());
        QString shown = value;
        for (int i = int(shown.size()) - 3; i > 0 && shown.at(i - 1).isDigit(); i -= 3)
            shown.insert(i, ' ');
        if (nr.isEmpty()) { // the instructions read: a mark
            EXPECT_TRUE(text.contains(QString::fromUtf8("POUCZENIAMI")));
            EXPECT_TRUE(text.contains(QString::fromUtf8("☒ ") + value));
            continue;
        }
        const qsizetype at = text.indexOf(" " + nr + ". ");
        ASSERT_GE(at, 0) << "no position " << nr.toStdString();
        const qsizetype next = text.indexOf(QRegularExpression(" \\d+\\. "), at + nr.size() + 3);
        const QString box = text.mid(at, next < 0 ? -1 : next - at);
        EXPECT_TRUE(box.contains(" " + shown + " ") || box.endsWith(" " + shown)) << box.toStdString();
    }
}
