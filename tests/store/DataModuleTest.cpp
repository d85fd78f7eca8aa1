/*
 * Checks the data module and the database under it: connecting, generated keys, cascading deletes,
 * the views, and db-check with a missing, unreadable, shared or damaged file. Every test has a
 * TestHome of its own, a program folder with or without an upgraded database. Where the module is
 * tested, TPathInit gets that folder before TdmJPK is made, as the module takes no path itself.
 * TestDb gives a separate attachment for plain SQL, and the command-line program runs as its own
 * process, so both see what is in the file and not what the module holds in memory.
 */
#include "StoreTestUtil.h"

#include "shell/Consts.h"
#include "shell/PathInit.h"
#include "store/QueryModel.h"
#include "store/dmJPK.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSettings>

namespace {
QByteArray fileHash(const QString &path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Runs one INSERT with RETURNING ID and gives back the key. A failure is recorded with
// ADD_FAILURE, since a function that returns a value cannot use ASSERT, and -1 comes back. The
// query goes at the return and its transaction commits with it, so another attachment can see the
// row.
int insertReturningId(QSqlDatabase db, const QString &sql, const QVariantMap &binds = {}) {
    QSqlQuery q(db);
    q.prepare(sql);
    for (auto it = binds.cbegin(); it != binds.cend(); ++it)
        q.bindValue(it.key(), it.value());
    if (!q.exec() || !q.next()) {
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return -1;
    }
    return q.value(0).toInt();
}
} // namespace

TEST(DataModule, ConnectsUpgradesAndOpensItsModels) {
    TestHome home(TestHome::Db::Upgraded);
    TPathInit paths(home.path());
    TdmJPK dm;
    ASSERT_TRUE(dm.isConnect()) << dm.lastError().toStdString();
    EXPECT_TRUE(dm.isDBOK());
    EXPECT_EQ(TdmJPK::instance(), &dm);
    EXPECT_EQ(dm.tblWojewodztwa()->rowCount(), 16);
    EXPECT_EQ(dm.tblJPKUS()->rowCount(), 401);
    EXPECT_EQ(dm.ViewJPKFirmy()->rowCount(), 0);
    EXPECT_GE(dm.ViewJPKDokumenty()->columnIndex("D_STATUS_STR"), 0);
    EXPECT_TRUE(dm.memory().isOpen());
    dm.DisConnect();
    EXPECT_FALSE(dm.isConnect());
}

TEST(DataModule, MissingDatabaseRefusesAndInitDbNeverTouchesAFile) {
    TestHome home;
    {
        // The block ends the module before the command-line program runs and a file appears in the
        // same folder.
        TPathInit paths(home.path());
        TdmJPK dm;
        EXPECT_FALSE(dm.isConnect());
        EXPECT_FALSE(dm.isDBOK());
    }
    QString out, err;
    EXPECT_EQ(home.runCli({"db-check"}, &out, &err), 3);
    EXPECT_TRUE(err.contains(Consts::MsgNoConnection)) << err.toStdString();

    // A file that is not a database stays as it is.
    QFile junk(home.file("TALIRON.GDB"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a database");
    junk.close();
    const QByteArray before = fileHash(home.file("TALIRON.GDB"));
    // initdb finds a file of that name and ends with 0, while db-check refuses the same file with
    // 3. The hash after each shows that neither wrote to it.
    EXPECT_EQ(home.runCli({"initdb"}, &out, &err), 0);
    EXPECT_EQ(fileHash(home.file("TALIRON.GDB")), before);
    EXPECT_EQ(home.runCli({"db-check"}, &out, &err), 3);
    EXPECT_EQ(fileHash(home.file("TALIRON.GDB")), before);
}

TEST(DataModule, KeysIncreaseAndWritesAreCommittedAtOnce) {
    TestHome home(TestHome::Db::Upgraded);
    TPathInit paths(home.path());
    TdmJPK dm;
    ASSERT_TRUE(dm.isDBOK());
    // The three inserts ask for a key in three ways: -1, no ID column, and NULL. Each must get the
    // next generated key, so a, b and c rise in the order of the inserts, and -1 is not stored.
    const int a =
        insertReturningId(dm.Connection(), "INSERT INTO JPKFIRMY (ID, NIP) VALUES (-1, 'a') RETURNING ID");
    const int b = insertReturningId(dm.Connection(), "INSERT INTO JPKFIRMY (NIP) VALUES ('b') RETURNING ID");
    const int c =
        insertReturningId(dm.Connection(), "INSERT INTO JPKFIRMY (ID, NIP) VALUES (NULL, 'c') RETURNING ID");
    EXPECT_GT(a, 0);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    const int d1 = insertReturningId(
        dm.Connection(), "INSERT INTO JPKDOKUMENTY (ID, ID_FIRMA) VALUES (-1, :f) RETURNING ID", {{":f", a}});
    const int d2 = insertReturningId(
        dm.Connection(), "INSERT INTO JPKDOKUMENTY (ID, ID_FIRMA) VALUES (-1, :f) RETURNING ID", {{":f", a}});
    EXPECT_LT(d1, d2);

    // Another attachment sees the rows while the module is still connected.
    TestDb other(home, "other");
    // A separate attachment sees only committed rows, so three companies and two documents prove
    // that no insert waits for the module to disconnect.
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM JPKFIRMY").toInt(), 3);
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM JPKDOKUMENTY").toInt(), 2);
    EXPECT_EQ(
        other.scalar("SELECT CZY_ZAZNACZONO FROM JPKDOKUMENTY WHERE ID = " + QString::number(d1)).toInt(), 0);
}

TEST(DataModule, DeletingACompanyDeletesItsDocumentsAndTheirRows) {
    TestHome home(TestHome::Db::Upgraded);
    TestDb db(home);
    const int firma =
        insertReturningId(db.db(), "INSERT INTO JPKFIRMY (ID, NIP) VALUES (-1, '5260001246') RETURNING ID");
    const int keep =
        insertReturningId(db.db(), "INSERT INTO JPKFIRMY (ID, NIP) VALUES (-1, '1111111111') RETURNING ID");
    // Two documents for the company to be deleted and one for the other, each with one row in six
    // tables. Each table thus holds 3 rows before the delete and must hold 1 after it: 0 would
    // mean that the other company's row went too.
    for (int owner : {firma, firma, keep}) {
        const int doc = insertReturningId(
            db.db(), "INSERT INTO JPKDOKUMENTY (ID, ID_FIRMA) VALUES (-1, :f) RETURNING ID", {{":f", owner}});
        const QString id = QString::number(doc);
        db.exec("INSERT INTO JPK_NAGLOWKI (ID_DOKUMENTU, KODFORMULARZA) VALUES (" + id + ", 'JPK_VAT')");
        db.exec("INSERT INTO JPK_SPRZEDAZWIERSZE (ID_DOKUMENTU, LPSPRZEDAZY, K_19, K_20) VALUES (" + id +
                ", 1, 100, 23)");
        db.exec("INSERT INTO JPK_ZAKUPWIERSZE (ID_DOKUMENTU, LPZAKUPU, K_45, K_46) VALUES (" + id +
                ", 1, 10, 2.3)");
        for (const char *t : {"JPK_NAGLOWKI_HTML", "JPK_SUMY_HTML", "JPK_VAT7_HTML"})
            db.exec(QString("INSERT INTO %1 (ID_DOKUMENTU, HTML) VALUES (%2, '<p>x</p>')").arg(t, id));
    }
    db.exec("DELETE FROM JPKFIRMY WHERE ID = " + QString::number(firma));
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM JPKDOKUMENTY").toInt(), 1);
    for (const char *t : {"JPK_NAGLOWKI", "JPK_SPRZEDAZWIERSZE", "JPK_ZAKUPWIERSZE", "JPK_NAGLOWKI_HTML",
                          "JPK_SUMY_HTML", "JPK_VAT7_HTML"})
        EXPECT_EQ(db.scalar(QString("SELECT COUNT(*) FROM %1").arg(t)).toInt(), 1) << t;
}

TEST(DataModule, ViewsNameTheDocumentAndItsReceiptState) {
    TestHome home(TestHome::Db::Upgraded);
    TestDb db(home);
    const int firma =
        insertReturningId(db.db(), "INSERT INTO JPKFIRMY (ID, NIP, NAZWA_SKR, ID_US, WOJEWODZTWO) VALUES "
                                   "(-1, '5260001246', 'Kowalski', 1471, 14) RETURNING ID");
    // okres is the first day of the period, shown in the name as month and year: 2018-03-01 gives
    // JPK_VAT 03/2018. upo is the expected state: no status gives NIE, 200 gives TAK, and 120 is
    // shown as the number.
    struct Case {
        const char *okres;
        const char *status;
        const char *sent;
        const char *nazwa;
        const char *upo;
    } cases[] = {
        {"2018-03-01", nullptr, nullptr, "JPK_VAT 03/2018", "NIE "},
        {"2017-11-01", "120", "2017-12-20 10:00:00", "JPK_VAT 11/2017", "120 "},
        {"2018-01-01", "200", "2018-02-20 10:00:00", "JPK_VAT 01/2018", "TAK "},
    };
    for (const Case &c : cases) {
        QString id;
        {
            QSqlQuery q(db.db());
            q.prepare("INSERT INTO JPKDOKUMENTY (ID, ID_FIRMA, OKRES_OD, STATUS_UPO, DATA_WYSYLKI) "
                      "VALUES (-1, :f, :o, :s, :w) RETURNING ID");
            q.bindValue(":f", firma);
            q.bindValue(":o", QString::fromLatin1(c.okres));
            // A null pointer becomes a typed null, which is stored as SQL NULL and not as an empty
            // text.
            q.bindValue(":s", c.status ? QVariant(QString::fromLatin1(c.status))
                                       : QVariant(QMetaType(QMetaType::QString)));
            q.bindValue(":w", c.sent ? QVariant(QString::fromLatin1(c.sent))
                                     : QVariant(QMetaType(QMetaType::QString)));
            ASSERT_TRUE(q.exec() && q.next()) << q.lastError().text().toStdString();
            id = q.value(0).toString();
        } // a query's own transaction commits when the query goes
        QSqlQuery v(db.db());
        ASSERT_TRUE(
            v.exec("SELECT D_NAZWA, D_STATUS_STR, D_MIESIAC, U_NUMER_EDEK, F_NAZWA_SKR FROM JPK_V_DOKUMENTY "
                   "WHERE D_ID = " +
                   id) &&
            v.next())
            << v.lastError().text().toStdString();
        EXPECT_EQ(v.value(0).toString(), c.nazwa);
        // The driver pads CHAR to the connection's byte width; readers trim.
        EXPECT_EQ(v.value(1).toString().trimmed(), QString(c.upo).trimmed());
        EXPECT_EQ(v.value(3).toString(), "1471");
        EXPECT_EQ(v.value(4).toString(), "Kowalski");
    }
    EXPECT_EQ(db.scalar("SELECT F_WOJEWODZTWO FROM JPK_V_FIRMY").toString(), "MAZOWIECKIE");
    EXPECT_EQ(db.scalar("SELECT U_NAZWA FROM JPK_V_FIRMY").toString(), "PIERWSZY MAZOWIECKI US W WARSZAWIE");
}

// Two program folders on one database file ([Baza] Plik): the engines of the
// two folders keep separate lock files and would corrupt the file, so the
// second folder is refused with a word about a server; the same engine
// folder may share it.
TEST(DataModule, RefusesADatabaseInUseFromAnotherProgramFolder) {
    TestHome first(TestHome::Db::Upgraded);
    TestHome second;
    {
        // QSettings writes the file at the latest when it is destroyed, so the block ends before a
        // child process reads it.
        QSettings ini(second.file("ini/taliron.ini"), QSettings::IniFormat);
        ini.setValue("Baza/Plik", first.file("TALIRON.GDB"));
    }
    TPathInit paths(first.path());
    TdmJPK dm;
    ASSERT_TRUE(dm.isDBOK()) << dm.lastError().toStdString();

    // Runs db-check on the second folder in a process of its own, so that FIREBIRD_LOCK changes
    // for the child alone while dm stays attached here. The engine folder is the one thing that
    // differs between the two calls below.
    auto dbCheck = [&](const QString &engineFolder) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FIREBIRD_LOCK", engineFolder);
        p.setProcessEnvironment(env);
        p.start(TestHome::binDir() + "taliron-cli", {"--home", second.path(), "db-check"});
        p.waitForFinished(120000);
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardError()));
    };
    const auto [refused, why] = dbCheck(second.file("fb/"));
    EXPECT_EQ(refused, 3);
    EXPECT_TRUE(why.contains("z innego folderu") && why.contains("serwerze Firebird")) << why.toStdString();
    const auto [shared, sharedWhy] = dbCheck(FbEnvironment::lockFolder());
    EXPECT_EQ(shared, 0) << sharedWhy.toStdString();
}

// db-check names the file it checked, even one named by [Baza] Plik, and
// reports what the engine's own validation finds on its pages.
TEST(DataModule, DbCheckNamesTheFileInUseAndReportsTheEnginesFindings) {
    TestHome data(TestHome::Db::Upgraded);
    TestHome home;
    {
        QSettings ini(home.file("ini/taliron.ini"), QSettings::IniFormat);
        ini.setValue("Baza/Plik", data.file("TALIRON.GDB"));
    }
    int relation = 0;
    {
        // The block closes the attachment before db-check runs and before the file is overwritten
        // directly.
        TestDb db(data);
        db.exec("INSERT INTO JPKFIRMY (ID, NIP) VALUES (-1, '1')");
        db.exec("INSERT INTO JPKDOKUMENTY (ID, ID_FIRMA) SELECT -1, MAX(ID) FROM JPKFIRMY");
        // 3000 rows, to spread the table over at least two data pages, as the damage below needs a
        // second one.
        db.exec("EXECUTE BLOCK AS DECLARE I INT = 0; BEGIN WHILE (I < 3000) DO BEGIN INSERT INTO "
                "JPK_SPRZEDAZWIERSZE (ID_DOKUMENTU, LPSPRZEDAZY, NAZWAKONTRAHENTA) SELECT MAX(ID), :I, "
                "'Kontrahent ' || :I FROM JPKDOKUMENTY; I = I + 1; END END");
        relation = db.scalar("SELECT RDB$RELATION_ID FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = "
                             "'JPK_SPRZEDAZWIERSZE'")
                       .toInt();
    }
    QString out, err;
    EXPECT_EQ(home.runCli({"db-check"}, &out, &err), 0) << err.toStdString();
    EXPECT_TRUE(out.contains("Baza danych: " + data.file("TALIRON.GDB"))) << out.toStdString();
    EXPECT_TRUE(out.contains("nie znaleziono błędów")) << out.toStdString();

    // Garbage over the rows of the register's second data page.
    QFile file(data.file("TALIRON.GDB"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    constexpr int kPage = 16384;
    int seen = 0;
    for (qint64 at = 0; at + kPage <= file.size(); at += kPage) {
        file.seek(at);
        const QByteArray head = file.read(24);
        // Two bytes, the low one first: 44 and 1 give 44 + 256 = 300. Without quint8 a byte from
        // 128 up could turn negative and spoil the number.
        const int owner = quint8(head[20]) | quint8(head[21]) << 8;
        // seen grows only for data pages of this table, since && stops at the first false
        // condition. The first such page is passed over; at the second the count reaches 2 and the
        // page is damaged.
        if (head[0] == 5 && owner == relation && ++seen == 2) {
            // Bytes 200 to 599 of the page are overwritten. The header bytes read above stay
            // whole, so the page still counts as a data page of this table and the damage lies in
            // its contents.
            file.seek(at + 200);
            file.write(QByteArray(400, 'A'));
            break;
        }
    }
    file.close();
    // Without a second page nothing would have been overwritten, and the check below would run on
    // an undamaged file.
    ASSERT_EQ(seen, 2);
    EXPECT_EQ(home.runCli({"db-check"}, &out, &err), 3);
    EXPECT_TRUE(err.contains("znalazło błędy") && err.contains("data page")) << err.toStdString();
}
