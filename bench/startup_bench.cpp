// Start-up cost: connecting and running the schema upgrade on an up-to-date
// database that holds 100k sale rows, against a bare connect to the same
// file, measured in the same run.
//
//   bench_startup_bench [ROWS]

#include "shell/PathInit.h"
#include "store/FbEnvironment.h"
#include "store/dmJPK.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
// Copies the plain files of one folder, without its subfolders. QFile::copy does not overwrite, so
// a file already in the target stays as it was.
void copyDir(const QString &from, const QString &to) {
    QDir().mkpath(to);
    for (const QString &f : QDir(from).entryList(QDir::Files))
        QFile::copy(from + u'/' + f, to + u'/' + f);
}

// True needs both a finished process and exit code 0. The -1 removes the time limit, as setting up
// a database can outlast the default wait, and a program that cannot start gives false.
bool run(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitCode() == 0;
}

// Sorts its own copy and takes the middle value: with 7 rounds that is index 3, the fourth
// smallest. It needs at least one value.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? atoi(argv[1]) : 100000;
    QTemporaryDir tmp;
    const QString home = tmp.path() + u'/';
    copyDir(QStringLiteral(TALIRON_SOURCE_DIR "/data/sql"), home + u"sql"_s);
    copyDir(QStringLiteral(TALIRON_SOURCE_DIR "/data/xsd"), home + u"xsd"_s);
    const QString cli = QCoreApplication::applicationDirPath() + u"/taliron-cli"_s;
    // The order matters: db-check works on the database initdb has made. The timed part then finds
    // the schema already up to date.
    if (!run(cli, {u"--home"_s, home, u"initdb"_s}) || !run(cli, {u"--home"_s, home, u"db-check"_s})) {
        std::fprintf(stderr, "cannot set up the database\n");
        return 1;
    }
    TPathInit paths(home);
    FbEnvironment::useFolder(paths.sPathFB);

    const QString file = home + u"TALIRON.GDB"_s;
    // The connection stays registered under its name after the local handle is gone, so callers
    // fetch it again with QSqlDatabase::database(name).
    auto open = [&](const QString &name) {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QIBASE"_s, name);
        db.setDatabaseName(file);
        db.setUserName(u"SYSDBA"_s);
        db.setConnectOptions(u"ISC_DPB_LC_CTYPE=UTF8"_s);
        return db.open();
    };
    {
        if (!open(u"fill"_s))
            return 1;
        QSqlDatabase db = QSqlDatabase::database(u"fill"_s);
        QSqlQuery(db).exec(u"INSERT INTO JPKFIRMY (ID, NIP) VALUES (1, '5260001246')"_s);
        QSqlQuery(db).exec(u"INSERT INTO JPKDOKUMENTY (ID, ID_FIRMA) VALUES (1, 1)"_s);
        // One transaction around the whole fill spares a commit for each row.
        db.transaction();
        QSqlQuery q(db);
        q.prepare(
            u"INSERT INTO JPK_SPRZEDAZWIERSZE (ID_DOKUMENTU, LPSPRZEDAZY, NAZWAKONTRAHENTA, DOWODSPRZEDAZY, "_s
            u"DATAWYSTAWIENIA, K_19, K_20) VALUES (1, ?, ?, ?, '2018-03-01', ?, ?)"_s);
        // Values go to the markers from left to right. Row 1234 gets K_19 = 234.00 (1234 % 1000)
        // and K_20 = 84.23 (1234 % 230).
        for (int i = 1; i <= rows; ++i) {
            q.addBindValue(i);
            q.addBindValue(QString(u"Kontrahent %1"_s).arg(i));
            q.addBindValue(QString(u"FV/%1/03/2018"_s).arg(i));
            q.addBindValue(QString(u"%1.00"_s).arg(i % 1000));
            q.addBindValue(QString(u"%1.23"_s).arg(i % 230));
            q.exec();
        }
        db.commit();
        q.finish();
        db.close();
    }
    // Qt wants no handle or query alive when a connection is removed, hence the block around the
    // fill.
    QSqlDatabase::removeDatabase(u"fill"_s);

    const int rounds = 7;
    std::vector<double> bare, startup;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        {
            if (!open(u"bare"_s))
                return 1;
            QSqlDatabase::database(u"bare"_s).close();
        }
        QSqlDatabase::removeDatabase(u"bare"_s);
        bare.push_back(t.nsecsElapsed() / 1e6);

        // The inner block ends before the time is read, so destroying dm counts too, as closing
        // and removing the connection does above.
        t.restart();
        {
            TdmJPK dm;
            if (!dm.isDBOK()) {
                std::fprintf(stderr, "upgrade failed\n");
                return 1;
            }
        }
        startup.push_back(t.nsecsElapsed() / 1e6);
    }
    // The two medians are taken apart, so the printed ratio is one of medians, not a median of
    // ratios by round.
    const double b = median(bare), s = median(startup);
    std::printf("start-up benchmark: %d sale rows, median of %d rounds\n", rows, rounds);
    std::printf("  bare connect                : %8.1f ms\n", b);
    std::printf("  connect + upgrade + models  : %8.1f ms\n", s);
    std::printf("  ratio start-up / bare       : %8.2fx\n", s / b);
    return 0;
}
