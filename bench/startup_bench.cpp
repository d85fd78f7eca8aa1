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

namespace {
void copyDir(const QString &from, const QString &to) {
    QDir().mkpath(to);
    for (const QString &f : QDir(from).entryList(QDir::Files))
        QFile::copy(from + '/' + f, to + '/' + f);
}

bool run(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitCode() == 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? atoi(argv[1]) : 100000;
    QTemporaryDir tmp;
    const QString home = tmp.path() + '/';
    copyDir(QStringLiteral(TALIRON_SOURCE_DIR "/data/sql"), home + "sql");
    copyDir(QStringLiteral(TALIRON_SOURCE_DIR "/data/xsd"), home + "xsd");
    const QString cli = QCoreApplication::applicationDirPath() + "/taliron-cli";
    if (!run(cli, {"--home", home, "initdb"}) || !run(cli, {"--home", home, "db-check"})) {
        std::fprintf(stderr, "cannot set up the database\n");
        return 1;
    }
    TPathInit paths(home);
    FbEnvironment::useFolder(paths.sPathFB);

    const QString file = home + "TALIRON.GDB";
    auto open = [&](const QString &name) {
        QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", name);
        db.setDatabaseName(file);
        db.setUserName("SYSDBA");
        db.setConnectOptions("ISC_DPB_LC_CTYPE=UTF8");
        return db.open();
    };
    {
        if (!open("fill"))
            return 1;
        QSqlDatabase db = QSqlDatabase::database("fill");
        QSqlQuery(db).exec("INSERT INTO JPKFIRMY (ID, NIP) VALUES (1, '5260001246')");
        QSqlQuery(db).exec("INSERT INTO JPKDOKUMENTY (ID, ID_FIRMA) VALUES (1, 1)");
        db.transaction();
        QSqlQuery q(db);
        q.prepare(
            "INSERT INTO JPK_SPRZEDAZWIERSZE (ID_DOKUMENTU, LPSPRZEDAZY, NAZWAKONTRAHENTA, DOWODSPRZEDAZY, "
            "DATAWYSTAWIENIA, K_19, K_20) VALUES (1, ?, ?, ?, '2018-03-01', ?, ?)");
        for (int i = 1; i <= rows; ++i) {
            q.addBindValue(i);
            q.addBindValue(QString("Kontrahent %1").arg(i));
            q.addBindValue(QString("FV/%1/03/2018").arg(i));
            q.addBindValue(QString("%1.00").arg(i % 1000));
            q.addBindValue(QString("%1.23").arg(i % 230));
            q.exec();
        }
        db.commit();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("fill");

    const int rounds = 7;
    std::vector<double> bare, startup;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        {
            if (!open("bare"))
                return 1;
            QSqlDatabase::database("bare").close();
        }
        QSqlDatabase::removeDatabase("bare");
        bare.push_back(t.nsecsElapsed() / 1e6);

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
    const double b = median(bare), s = median(startup);
    std::printf("start-up benchmark: %d sale rows, median of %d rounds\n", rows, rounds);
    std::printf("  bare connect                : %8.1f ms\n", b);
    std::printf("  connect + upgrade + models  : %8.1f ms\n", s);
    std::printf("  ratio start-up / bare       : %8.2fx\n", s / b);
    return 0;
}
