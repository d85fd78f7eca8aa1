// Storing and rebuilding documents.
//
// 1. Store a merged JPK_VAT(3) file of ROWS sale rows through TAddDoc (parse,
//    checks, company, document, header, rows, in-memory totals, fragments,
//    commit), and measure in the same run the baseline: a plain loop of
//    prepared single-row inserts of the same rows, already in memory, into
//    the same table, in one transaction with its commit. Each measurement
//    runs on a fresh copy of one database; the faster of ROUNDS runs counts.
//    Prints both times and the ratio baseline / store (above 1: the store is
//    faster than the plain loop although it also reads the XML).
// 2. Rebuild that document into a file (TXmlUnLoaderDBToDOM) and compare the
//    time with the store's.
// 3. Peak RSS of "taliron-cli store" on RSS_ROWS rows, beside the same
//    command on a 10-row file.
// 4. What validating at the door costs the store: a streaming read of the
//    file with its schema plugged in (as the loader reads it) against the
//    same read without the schema, beside the store's time.
//
// usage: bench_store_bench [--rows N] [--rss-rows N] [--rounds N] [--keep]
#include "common/Money.h"
#include "documents/AddDoc.h"
#include "documents/XmlUnLoaderDBToDOM.h"
#include "jpkxml/XmlStream.h"
#include "jpkxml/XmlValidator.h"
#include "shell/PathInit.h"
#include "store/dmJPK.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char **environ;

namespace {

// One generated sale row, kept for the baseline loop.
struct Row {
    int lp;
    QString nr, name, address, proof;
    QDate issued, sold;
    const char *k11, *k19, *k20, *k38; // null: absent
};

const char *const kAmounts[] = {"0.01",     "0.10", "0.29",  "1.15", "1234567.89", "-0.07",
                                "99999.99", "0.35", "17.07", "3.30", "-1200.00",   "0.57"};
constexpr int kAmountCount = int(sizeof(kAmounts) / sizeof(kAmounts[0]));

Row makeRow(int i) {
    Row r;
    r.lp = i + 1;
    r.nr = QString::number(5260001246LL + i % 1000);
    r.name = QStringLiteral("Kontrahent nr %1 Spółka z o.o.").arg(i % 5000);
    r.address = QStringLiteral("ul. Świętokrzyska %1, 00-%2 Warszawa").arg(i % 300 + 1).arg(100 + i % 900);
    r.proof = QStringLiteral("FV/%1/01/2018").arg(i + 1);
    r.issued = QDate(2018, 1, 1 + i % 28);
    r.sold = i % 3 ? QDate(2018, 1, 1 + i % 28) : QDate();
    r.k11 = i % 11 == 0 ? kAmounts[(i + 3) % kAmountCount] : nullptr;
    r.k19 = kAmounts[i % kAmountCount];
    r.k20 = kAmounts[(i + 5) % kAmountCount];
    r.k38 = i % 7 == 0 ? kAmounts[(i + 2) % kAmountCount] : nullptr;
    return r;
}

// The merged file as the joiner writes it (CR LF, TAB, no control totals).
bool writeFile(const QString &path, int rows) {
    FILE *f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        return false;
    std::string s;
    s.reserve(1 << 20);
    s += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
         "<JPK xmlns=\"http://jpk.mf.gov.pl/wzor/2017/11/13/1113/\" >\r\n"
         "\t<Naglowek>\r\n"
         "\t\t<KodFormularza wersjaSchemy=\"1-1\" kodSystemowy=\"JPK_VAT (3)\">JPK_VAT</KodFormularza>\r\n"
         "\t\t<WariantFormularza>3</WariantFormularza>\r\n\t\t<CelZlozenia>0</CelZlozenia>\r\n"
         "\t\t<DataWytworzeniaJPK>2018-02-01T10:00:00Z</DataWytworzeniaJPK>\r\n"
         "\t\t<DataOd>2018-01-01</DataOd>\r\n\t\t<DataDo>2018-01-31</DataDo>\r\n"
         "\t\t<NazwaSystemu>Taliron</NazwaSystemu>\r\n\t</Naglowek>\r\n"
         "\t<Podmiot1>\r\n\t\t<NIP>5261040828</NIP>\r\n\t\t<PelnaNazwa>Firma Testowa Sp. z "
         "o.o.</PelnaNazwa>\r\n"
         "\t</Podmiot1>\r\n";
    auto field = [&](const char *name, const QString &value) {
        s += "\t\t<";
        s += name;
        s += '>';
        s += value.toStdString();
        s += "</";
        s += name;
        s += ">\r\n";
    };
    for (int i = 0; i < rows; ++i) {
        const Row r = makeRow(i);
        s += "\t<SprzedazWiersz>\r\n";
        field("LpSprzedazy", QString::number(r.lp));
        field("NrKontrahenta", r.nr);
        field("NazwaKontrahenta", r.name);
        field("AdresKontrahenta", r.address);
        field("DowodSprzedazy", r.proof);
        field("DataWystawienia", r.issued.toString(Qt::ISODate));
        if (r.sold.isValid())
            field("DataSprzedazy", r.sold.toString(Qt::ISODate));
        if (r.k11)
            field("K_11", QString::fromLatin1(r.k11));
        field("K_19", QString::fromLatin1(r.k19));
        field("K_20", QString::fromLatin1(r.k20));
        if (r.k38)
            field("K_38", QString::fromLatin1(r.k38));
        s += "\t</SprzedazWiersz>\r\n";
        if (s.size() > (1 << 20) - 4096) {
            std::fwrite(s.data(), 1, s.size(), f);
            s.clear();
        }
    }
    s += "</JPK>\r\n";
    std::fwrite(s.data(), 1, s.size(), f);
    return std::fclose(f) == 0;
}

bool runCli(const QString &cli, const QString &home, const QStringList &args) {
    QProcess p;
    p.start(cli, QStringList{QStringLiteral("--home"), home} + args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(args.join(QLatin1Char(' '))),
                     p.readAllStandardError().constData());
        return false;
    }
    return true;
}

struct Measure {
    double seconds = 1e100;
    double cpu = 1e100;
    void keepBest(double s, double c) {
        seconds = std::min(seconds, s);
        cpu = std::min(cpu, c);
    }
};

double cpuNow() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

// A fresh database for one measurement.
bool freshDatabase(const QString &home, const QString &templ) {
    QFile::remove(home + QStringLiteral("TALIRON.GDB"));
    return QFile::copy(templ, home + QStringLiteral("TALIRON.GDB")) &&
           QFile::setPermissions(home + QStringLiteral("TALIRON.GDB"),
                                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The baseline: one prepared single-row insert per row, amounts bound as
// text, all in one transaction, committed.
bool baseline(TdmJPK &dm, int rows, double &seconds, double &cpu) {
    QSqlDatabase db = dm.Connection();
    int idDoc = 0;
    {
        QSqlQuery q(db);
        if (!q.exec(
                QStringLiteral("INSERT INTO JPKFIRMY (ID, NIP) VALUES (-1, '5261040828') RETURNING ID")) ||
            !q.next())
            return false;
        const int firma = q.value(0).toInt();
        if (!q.exec(QStringLiteral("INSERT INTO JPKDOKUMENTY (ID, ID_FIRMA) VALUES (-1, %1) RETURNING ID")
                        .arg(firma)) ||
            !q.next())
            return false;
        idDoc = q.value(0).toInt();
    }
    std::vector<Row> data;
    data.reserve(size_t(rows));
    for (int i = 0; i < rows; ++i)
        data.push_back(makeRow(i));
    auto text = [](const char *v) {
        return v ? QVariant(QString::fromLatin1(v)) : QVariant(QMetaType::fromType<QString>());
    };

    QElapsedTimer t;
    t.start();
    const double c0 = cpuNow();
    db.transaction();
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral(
            "INSERT INTO JPK_SPRZEDAZWIERSZE (ID_DOKUMENTU, LPSPRZEDAZY, NRKONTRAHENTA, "
            "NAZWAKONTRAHENTA, ADRESKONTRAHENTA, DOWODSPRZEDAZY, DATAWYSTAWIENIA, DATASPRZEDAZY, "
            "K_11, K_19, K_20, K_38) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (const Row &r : data) {
            q.addBindValue(idDoc);
            q.addBindValue(r.lp);
            q.addBindValue(r.nr);
            q.addBindValue(r.name);
            q.addBindValue(r.address);
            q.addBindValue(r.proof);
            q.addBindValue(r.issued);
            q.addBindValue(r.sold.isValid() ? QVariant(r.sold) : QVariant(QMetaType::fromType<QDate>()));
            q.addBindValue(text(r.k11));
            q.addBindValue(text(r.k19));
            q.addBindValue(text(r.k20));
            q.addBindValue(text(r.k38));
            if (!q.exec()) {
                std::fprintf(stderr, "baseline insert: %s\n", qPrintable(q.lastError().text()));
                db.rollback();
                return false;
            }
        }
    }
    db.commit();
    seconds = t.nsecsElapsed() / 1e9;
    cpu = cpuNow() - c0;
    return true;
}

struct Child {
    double seconds = 0;
    double peakMb = 0;
    int exitCode = -1;
};

Child runChild(const std::vector<std::string> &args) {
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Child c;
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        c.seconds = timer.nsecsElapsed() / 1e9;
        c.peakMb = usage.ru_maxrss / 1024.0;
        c.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return c;
}

// Reads the file through to its end, validating against schema when given.
bool readThrough(const QString &file, xmlSchemaPtr schema) {
    TXmlErrorScope errors;
    XmlSchemaValidCtxtPtr vctxt;
    XmlTextReaderPtr reader(TXmlStream::openReader(file));
    if (!reader)
        return false;
    if (schema) {
        vctxt.reset(xmlSchemaNewValidCtxt(schema));
        if (xmlTextReaderSchemaValidateCtxt(reader.get(), vctxt.get(), 0) != 0)
            return false;
    }
    int ret;
    while ((ret = xmlTextReaderRead(reader.get())) == 1) {
    }
    return ret == 0 && errors.schemaErrorCount() == 0 && !errors.parseError().failed();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    int rows = 100000;
    int rssRows = 500000;
    int rounds = 2;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        if (a == "--rows" && i + 1 < argc)
            rows = std::atoi(argv[++i]);
        else if (a == "--rss-rows" && i + 1 < argc)
            rssRows = std::atoi(argv[++i]);
        else if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--keep")
            keep = true;
        else {
            std::fprintf(stderr, "usage: %s [--rows N] [--rss-rows N] [--rounds N] [--keep]\n", argv[0]);
            return 2;
        }
    }
    const QString cli = QCoreApplication::applicationDirPath() + QStringLiteral("/taliron-cli");
    QTemporaryDir work;
    work.setAutoRemove(!keep);
    const QString home = work.path() + QStringLiteral("/home/");
    for (const char *sub : {"sql", "xsd"}) {
        QDir().mkpath(home + QLatin1String(sub));
        const QString from =
            QStringLiteral(TALIRON_SOURCE_DIR "/data/") + QLatin1String(sub) + QLatin1Char('/');
        for (const QString &f : QDir(from).entryList(QDir::Files))
            QFile::copy(from + f, home + QLatin1String(sub) + QLatin1Char('/') + f);
    }
    QDir().mkpath(home + QStringLiteral("ini"));
    QDir().mkpath(home + QStringLiteral("fb"));
    if (!runCli(cli, home, {QStringLiteral("initdb")}) || !runCli(cli, home, {QStringLiteral("db-check")}))
        return 3;
    const QString templ = work.path() + QStringLiteral("/template.gdb");
    QFile::copy(home + QStringLiteral("TALIRON.GDB"), templ);

    const QString source = work.path() + QStringLiteral("/merged.xml");
    if (!writeFile(source, rows))
        return 3;
    std::printf("store_bench: %d sale rows, %.1f MB file, best of %d\n", rows,
                QFile(source).size() / 1048576.0, rounds);

    // Peak memory of a whole store, as the program runs it. Measured first:
    // a child's peak counts the memory of the process that started it, so
    // this one must still be small.
    if (rssRows > 0) {
        const QString big = work.path() + QStringLiteral("/rss.xml");
        const QString small = work.path() + QStringLiteral("/rss-small.xml");
        if (!writeFile(big, rssRows) || !writeFile(small, 10))
            return 3;
        const double bigMb = QFile(big).size() / 1048576.0;
        auto storeChild = [&](const QString &file) {
            freshDatabase(home, templ);
            return runChild({cli.toStdString(), "--home", home.toStdString(), "store", file.toStdString()});
        };
        const Child s = storeChild(small);
        const Child b = storeChild(big);
        if (s.exitCode != 0 || b.exitCode != 0) {
            std::fprintf(stderr, "taliron-cli store failed (%d, %d)\n", s.exitCode, b.exitCode);
            return 3;
        }
        std::printf(
            "  peak RSS taliron-cli store: %d rows (%.0f MB file) %.1f MB in %.1f s; 10 rows %.1f MB; "
            "growth %.1f MB\n",
            rssRows, bigMb, b.peakMb, b.seconds, s.peakMb, b.peakMb - s.peakMb);
    }

    Measure base, store, exportTime;
    int exportedRows = 0;
    TPathInit paths(home);
    for (int round = 0; round < rounds; ++round) {
        // Baseline and store take turns going first.
        for (int turn = 0; turn < 2; ++turn) {
            const bool doBaseline = (turn == 0) == (round % 2 == 0);
            if (!freshDatabase(home, templ))
                return 3;
            TdmJPK dm;
            if (!dm.isDBOK()) {
                std::fprintf(stderr, "database: %s\n", qPrintable(dm.lastError()));
                return 3;
            }
            if (doBaseline) {
                double s = 0, c = 0;
                if (!baseline(dm, rows, s, c))
                    return 3;
                base.keepBest(s, c);
                continue;
            }
            const QString file = work.path() + QStringLiteral("/store.xml");
            QFile::remove(file);
            QFile::copy(source, file);
            QElapsedTimer t;
            t.start();
            double c0 = cpuNow();
            int id = 0;
            try {
                id = TAddDoc(dm.Connection(), paths.sPathXSD, paths.sPathXSL).AddDocsToDB(file);
            } catch (const std::exception &e) {
                std::fprintf(stderr, "store: %s\n", e.what());
                return 3;
            }
            store.keepBest(t.nsecsElapsed() / 1e9, cpuNow() - c0);

            const QString out = work.path() + QStringLiteral("/export.xml");
            t.restart();
            c0 = cpuNow();
            TXmlUnLoaderDBToDOM unloader(id, dm.Connection());
            exportedRows = unloader.SaveDocToXML(id, out);
            exportTime.keepBest(t.nsecsElapsed() / 1e9, cpuNow() - c0);
            if (exportedRows != rows) {
                std::fprintf(stderr, "export wrote %d rows: %s\n", exportedRows,
                             qPrintable(unloader.errorText()));
                return 3;
            }
        }
    }
    std::printf("  baseline (prepared insert loop): %7.2f s  cpu %7.2f s  %8.0f rows/s\n", base.seconds,
                base.cpu, rows / base.seconds);
    std::printf("  store (TAddDoc, from the file):  %7.2f s  cpu %7.2f s  %8.0f rows/s\n", store.seconds,
                store.cpu, rows / store.seconds);
    std::printf("  ratio baseline/store: %.2f (wall)  %.2f (cpu)   target >= 0.8, stretch >= 1.5\n",
                base.seconds / store.seconds, base.cpu / store.cpu);
    std::printf("  export (TXmlUnLoaderDBToDOM):    %7.2f s  cpu %7.2f s  export/store %.2f (target <= 1)\n",
                exportTime.seconds, exportTime.cpu, exportTime.seconds / store.seconds);

    TXmlValidator validator(home + QStringLiteral("xsd/"));
    xmlSchemaPtr schema =
        validator.compiledSchema(QStringLiteral("http://jpk.mf.gov.pl/wzor/2017/11/13/1113/"), true, nullptr);
    Measure plain, validated;
    for (int round = 0; round < rounds; ++round) {
        for (const bool withSchema : {false, true}) {
            QElapsedTimer t;
            t.start();
            const double c0 = cpuNow();
            if (!readThrough(source, withSchema ? schema : nullptr)) {
                std::fprintf(stderr, "reading the file failed\n");
                return 3;
            }
            (withSchema ? validated : plain).keepBest(t.nsecsElapsed() / 1e9, cpuNow() - c0);
        }
    }
    std::printf("  read without schema:             %7.2f s  cpu %7.2f s\n", plain.seconds, plain.cpu);
    std::printf("  read with schema (the door):     %7.2f s  cpu %7.2f s\n", validated.seconds,
                validated.cpu);
    std::printf("  validation at the door: %.2f s, %.0f%% of the store (cpu %.0f%%)\n",
                validated.seconds - plain.seconds, 100 * (validated.seconds - plain.seconds) / store.seconds,
                100 * (validated.cpu - plain.cpu) / store.cpu);

    return 0;
}
