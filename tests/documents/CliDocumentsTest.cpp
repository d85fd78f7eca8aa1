#include "DocumentsTestSupport.h"

#include "../store/StoreTestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using namespace doctest;

// store, list, export and render as a user runs them, on a folder of their own.
TEST(CliDocuments, StoreListExportRender) {
    TestHome home(TestHome::Db::Upgraded);
    QTemporaryDir dir;
    const QString file = dir.filePath("jpk.xml");
    ASSERT_TRUE(QFile::copy(fixture("v3-a.xml"), file));
    // The copy takes over the permissions of the fixture, which may be read-only.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    QString out, err;
    ASSERT_EQ(home.runCli({"store", file}, &out, &err), 0) << err.toStdString();
    // The id is read from the last line, so other lines may be printed before it.
    const QStringList lines = out.trimmed().split('\n');
    bool ok = false;
    const int id = lines.last().trimmed().toInt(&ok);
    ASSERT_TRUE(ok) << out.toStdString();
    // The user's file is never changed or deleted.
    EXPECT_EQ(readText(file), readText(fixture("v3-a.xml")));

    ASSERT_EQ(home.runCli({"list"}, &out, &err), 0) << err.toStdString();
    // The whole output is split on tabs at once. That works because one document is stored and the
    // list is a single line of eight fields.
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
    // Still one line: the refused file added no document.
    EXPECT_EQ(out.trimmed().split('\n').size(), 1) << out.toStdString();
    // A file with entity declarations is refused before any entity is read.
    const QString hostile = dir.filePath("encje.xml");
    // Expanded, 20000 references to an entity of 20000 characters would make 400 million
    // characters for each place replaced. The refusal has to come from the DOCTYPE itself.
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

// "--" ends the options of every command, so that a file whose name starts
// with "-" can be named; before it such a name is refused as an option. The
// usage of every command that takes operands shows it.
TEST(CliDocuments, DoubleDashEndsTheOptionsOfEveryCommand) {
    TestHome home(TestHome::Db::Upgraded);
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::copy(fixture("v3-a.xml"), dir.filePath("-a.xml")));
    QString out, err;
    auto run = [&](const QStringList &args) {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(TestHome::binDir() + "taliron-cli", QStringList{"--home", home.path()} + args);
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
            return -1;
        out = QString::fromUtf8(p.readAllStandardOutput());
        err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    };
    ASSERT_EQ(run({"--help"}), 0);
    for (const char *command :
         {"validate", "check", "merge", "store", "export", "render", "send", "status", "upo"})
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("\n  %1 .*\\[--\\] ").arg(command)).match(out).hasMatch())
            << command << "\n"
            << out.toStdString();

    struct Case {
        QStringList args;
        int exit;
        bool key = false; // the third argument is the key the store gave
    };
    const Case cases[] = {
        {{"validate", "-a.xml"}, 2},
        {{"validate", "--", "-a.xml"}, 0},
        {{"validate", "--"}, 2},
        {{"check", "--", "-a.xml"}, 0},
        {{"merge", "-o", "-wynik.xml", "-a.xml"}, 2},
        {{"merge", "-o", "-wynik.xml", "--", "-a.xml"}, 0},
        {{"store", "-a.xml"}, 2},
        {{"store", "--", "-a.xml"}, 0},
        {{"list", "--"}, 0},
        {{"db-check", "--"}, 0},
        {{"export", "--", "", "-eksport.xml"}, 0, true},
        {{"render", "--", "", "head"}, 0, true},
        {{"send", "--cert"}, 2},
        {{"status", "--", "424242"}, 1},
        {{"upo", "--", "-2"}, 2},
        {{"upo", "--", ""}, 1, true}, // nothing sent: no receipt
    };
    QString key;
    for (Case c : cases) {
        if (c.key)
            c.args.replace(2, key);
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(run(c.args), c.exit) << out.toStdString() << err.toStdString();
        if (c.exit == 2 && c.args.at(1) == "-a.xml") {
            EXPECT_TRUE(err.startsWith("Nieznana opcja: -a.xml\n")) << err.toStdString();
        }
        if (c.args.first() == "store" && c.exit == 0)
            key = out.trimmed().split('\n').last().trimmed();
    }
    EXPECT_TRUE(QFile::exists(dir.filePath("-wynik.xml")));
    EXPECT_TRUE(readText(dir.filePath("-eksport.xml")).contains("<K_15>987654321.99</K_15>"));
}

// A command that writes a file writes a regular file or nothing: a FIFO, a
// folder, a socket, a device (a private /dev/full when run as root) or a
// link to one is refused and left as it is. A regular file is replaced
// whole, and kept as it was when the new one cannot be made.
TEST(CliDocuments, WritesOnlyRegularFiles) {
    TestHome home(TestHome::Db::Upgraded);
    QTemporaryDir dir;
    const QString jpk = dir.filePath("jpk.xml");
    ASSERT_TRUE(QFile::copy(fixture("v3-a.xml"), jpk));
    QString out, err;
    ASSERT_EQ(home.runCli({"store", jpk}, &out, &err), 0) << err.toStdString();
    const QString key = out.trimmed().split('\n').last().trimmed();

    struct Target {
        const char *name;
        QString path;
    };
    std::vector<Target> targets;
    const QString fifo = dir.filePath("kolejka");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    targets.push_back({"FIFO", fifo});
    targets.push_back({"link to a FIFO", dir.filePath("link")});
    ASSERT_TRUE(QFile::link(fifo, targets.back().path));
    targets.push_back({"folder", dir.filePath("folder")});
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    const QString socketPath = dir.filePath("gniazdo");
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, QFile::encodeName(socketPath).constData(), sizeof address.sun_path);
    ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    targets.push_back({"socket", socketPath});
    const QString device = dir.filePath("full");
    if (geteuid() == 0 && mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 7)) == 0)
        targets.push_back({"device", device});

    for (const Target &t : targets) {
        SCOPED_TRACE(t.name);
        struct stat before {};
        ASSERT_EQ(lstat(QFile::encodeName(t.path).constData(), &before), 0);
        EXPECT_EQ(home.runCli({"export", key, t.path}, &out, &err), 1) << err.toStdString();
        EXPECT_TRUE(err.contains("a nie zwykły plik")) << err.toStdString();
        EXPECT_EQ(home.runCli({"merge", "-o", t.path, jpk}, &out, &err), 1) << out.toStdString();
        EXPECT_TRUE(out.contains("a nie zwykły plik")) << out.toStdString();
        struct stat after {};
        ASSERT_EQ(lstat(QFile::encodeName(t.path).constData(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    ::close(listening);
    // No temporary file is left beside a target.
    QStringList expected{"jpk.xml"};
    for (const Target &t : targets)
        expected << QFileInfo(t.path).fileName();
    expected.sort();
    EXPECT_EQ(
        QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
        expected);

    // A regular file: replaced when the new one is complete, kept otherwise.
    const QString existing = dir.filePath("istniejacy.xml");
    writeText(existing, "stary");
    EXPECT_EQ(home.runCli({"export", "424242", existing}, &out, &err), 1);
    EXPECT_EQ(readText(existing), "stary");
    EXPECT_EQ(home.runCli({"export", key, existing}, &out, &err), 0) << err.toStdString();
    EXPECT_TRUE(readText(existing).contains("<K_15>987654321.99</K_15>"));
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
