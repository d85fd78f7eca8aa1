// Storing and rebuilding documents against a plain SQL script, run by run.
//
// Generates a merged JPK_VAT(3) file of ROWS rows (60% sale, 40% purchase,
// the amount columns of a real register) and the same rows as an isql
// script of INSERT statements in one transaction. Then ROUNDS rounds, each
// on fresh copies of one database, the two taking turns at going first:
//   taliron-cli store FILE   vs  isql-fb -i script  (target: <= 0.5x)
//   taliron-cli export ID    vs  that store         (target: <= 0.4x)
// and the median of each round's ratio (wall and cpu time). Last, peak RSS
// of taliron-cli store on RSS_ROWS rows beside the same on 10 rows (target:
// growth <= 40 MB, the engine's page cache included).
//
// usage: bench_store_bench [--rows N] [--rss-rows N] [--rounds R] [--cli PATH] [--keep]
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Sizes come from the defaults or the environment first, and the command line then overrides them.
// The path of the program is left empty here because it can be worked out only once the
// application object exists.
struct Options {
    int rows = bench::envSize("TALIRON_BENCH_ROWS", 100000);
    int rssRows = 500000;
    int rounds = bench::envSize("TALIRON_BENCH_ROUNDS", 5);
    QString cli;
    bool keep = false;
};

// The merged file as the joiner writes it (CR LF, TAB, no control totals),
// and when sql is given the same rows as INSERT statements.
bool writeFiles(const QString &xmlPath, const QString &sqlPath, int rows, int idDoc) {
    // Binary mode keeps the CR LF line ends exactly as they are put into the buffer.
    FILE *x = std::fopen(QFile::encodeName(xmlPath).constData(), "wb");
    FILE *q = sqlPath.isEmpty() ? nullptr : std::fopen(QFile::encodeName(sqlPath).constData(), "wb");
    if (!x || (!sqlPath.isEmpty() && !q))
        return false;
    std::string s, sql;
    s += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
         "<JPK xmlns=\"http://jpk.mf.gov.pl/wzor/2017/11/13/1113/\" >\r\n"
         "\t<Naglowek>\r\n"
         "\t\t<KodFormularza wersjaSchemy=\"1-1\" kodSystemowy=\"JPK_VAT (3)\">JPK_VAT</KodFormularza>\r\n"
         "\t\t<WariantFormularza>3</WariantFormularza>\r\n\t\t<CelZlozenia>0</CelZlozenia>\r\n"
         "\t\t<DataWytworzeniaJPK>2018-03-05T10:00:00Z</DataWytworzeniaJPK>\r\n"
         "\t\t<DataOd>2018-02-01</DataOd>\r\n\t\t<DataDo>2018-02-28</DataDo>\r\n"
         "\t\t<NazwaSystemu>Taliron</NazwaSystemu>\r\n\t</Naglowek>\r\n"
         "\t<Podmiot1>\r\n\t\t<NIP>5261040828</NIP>\r\n\t\t<PelnaNazwa>Firma Testowa Sp. z "
         "o.o.</PelnaNazwa>\r\n"
         "\t</Podmiot1>\r\n";
    // Makes an SQL string literal by doubling each apostrophe: O'Neil becomes 'O''Neil'. Other
    // characters pass through unchanged.
    auto quoted = [](const std::string &v) {
        std::string r = "'";
        for (char c : v) {
            r += c;
            if (c == '\'')
                r += '\'';
        }
        return r + "'";
    };
    // The seed is fixed, so two runs with the same row count write the same rows and their figures
    // can be compared.
    bench::Amounts amounts(7);
    // Integer arithmetic rounds the sale share down: 10 rows give 6 sales and 4 purchases, 1 row
    // gives 0 sales and 1 purchase.
    const int sale = rows * 3 / 5;
    for (int i = 0; i < rows; ++i) {
        const bool isSale = i < sale;
        // Numbering starts again at 1 for the purchases: of 10 rows, i = 6 is the first purchase
        // and gets 6 - 6 + 1 = 1.
        const int lp = isSale ? i + 1 : i - sale + 1;
        // This draw comes before the amounts are drawn from the same generator. Swapping the two
        // statements would change the generated data.
        const bench::RowText t = bench::rowText(lp, isSale, amounts.next());
        const std::vector<bench::Field> a = isSale ? amounts.sale() : amounts.purchase();
        bench::appendRow(s, isSale, lp, t, a, "\t", "\t\t", "\r\n");
        if (q) {
            // A script as anyone would write it: the columns the row has.
            std::string cols = isSale ? "ID_DOKUMENTU, LPSPRZEDAZY, NRKONTRAHENTA, NAZWAKONTRAHENTA, "
                                        "ADRESKONTRAHENTA, DOWODSPRZEDAZY, DATAWYSTAWIENIA"
                                      : "ID_DOKUMENTU, LPZAKUPU, NRDOSTAWCY, NAZWADOSTAWCY, ADRESDOSTAWCY, "
                                        "DOWODZAKUPU, DATAZAKUPU";
            // Values must stay in the order of the column list above. Text goes through quoted(),
            // while numbers go in bare.
            std::string vals = std::to_string(idDoc) + ", " + std::to_string(lp) + ", " + quoted(t.nr) +
                               ", " + quoted(t.name) + ", " + quoted(t.address) + ", " + quoted(t.proof) +
                               ", '" + t.issued + "'";
            // The second date is optional. Column and value are added together, or the two lists
            // would no longer match in length.
            if (!t.other.empty()) {
                cols += isSale ? ", DATASPRZEDAZY" : ", DATAWPLYWU";
                vals += ", '" + t.other + "'";
            }
            // The field name serves twice: as the element name in the XML and as the column name
            // here.
            for (const bench::Field &f : a) {
                cols += ", ";
                cols += f.name;
                vals += ", " + f.value;
            }
            sql += std::string("INSERT INTO ") + (isSale ? "JPK_SPRZEDAZWIERSZE" : "JPK_ZAKUPWIERSZE") +
                   " (" + cols + ") VALUES (" + vals + ");\n";
        }
        // Written out once it passes 1 MiB, so memory does not grow with the row count. That
        // matters beyond speed: the peak measured for a child includes what this process holds
        // when it starts it.
        if (s.size() > (1 << 20)) {
            std::fwrite(s.data(), 1, s.size(), x);
            s.clear();
        }
        // Without a script path this buffer stays empty, so the null file is never reached.
        if (sql.size() > (1 << 20)) {
            std::fwrite(sql.data(), 1, sql.size(), q);
            sql.clear();
        }
    }
    s += "</JPK>\r\n";
    std::fwrite(s.data(), 1, s.size(), x);
    bool ok = std::fclose(x) == 0;
    if (q) {
        // The commit comes once, after the last row, which makes the whole script a single
        // transaction.
        sql += "COMMIT;\n";
        std::fwrite(sql.data(), 1, sql.size(), q);
        // fclose stands before the && so that the script is closed even when the XML file has
        // already failed. Its result also covers the last flush of buffered data.
        ok = std::fclose(q) == 0 && ok;
    }
    return ok;
}

// A file that cannot be opened and an empty one both give an empty string; the callers then find
// no key in it.
QString readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// QFile::copy refuses an existing target, so the old copy has to go first. The permissions are set
// afterwards because the copy takes over those of its source, and the engine must be able to write
// to it.
bool copyFresh(const QString &from, const QString &to) {
    QFile::remove(to);
    return QFile::copy(from, to) &&
           QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    Options o;
    o.cli = QCoreApplication::applicationDirPath() + QStringLiteral("/taliron-cli");
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        // A flag that lacks its value matches no branch and ends in the usage text. Rounds are
        // raised to at least 1, so text that is no number, read as 0, still gives one round and
        // the medians have a value to work on.
        if (a == QLatin1String("--rows") && hasValue)
            o.rows = args[++i].toInt();
        else if (a == QLatin1String("--rss-rows") && hasValue)
            o.rssRows = args[++i].toInt();
        else if (a == QLatin1String("--rounds") && hasValue)
            o.rounds = std::max(1, args[++i].toInt());
        else if (a == QLatin1String("--cli") && hasValue)
            o.cli = args[++i];
        else if (a == QLatin1String("--keep"))
            o.keep = true;
        else {
            std::fprintf(stderr,
                         "usage: bench_store_bench [--rows N] [--rss-rows N] [--rounds R] [--cli PATH] "
                         "[--keep]\n");
            return 2;
        }
    }
    QTemporaryDir work;
    work.setAutoRemove(!o.keep);
    const QString dir = work.path() + QLatin1Char('/');
    const QString home = dir + QStringLiteral("home/");
    for (const char *sub : {"sql", "xsd"}) {
        QDir().mkpath(home + QLatin1String(sub));
        const QString from =
            QStringLiteral(TALIRON_SOURCE_DIR "/data/") + QLatin1String(sub) + QLatin1Char('/');
        for (const QString &f : QDir(from).entryList(QDir::Files))
            QFile::copy(from + f, home + QLatin1String(sub) + QLatin1Char('/') + f);
    }
    QDir().mkpath(home + QStringLiteral("ini"));
    QDir().mkpath(home + QStringLiteral("fb"));
    const std::string cli = o.cli.toStdString();
    // Puts the program and its home folder before the given arguments, so {"store", file} runs as
    // cli --home home store file. Output is dropped unless a file is named.
    auto taliron = [&](std::vector<std::string> a, const std::string &out = "/dev/null") {
        a.insert(a.begin(), {cli, "--home", home.toStdString()});
        return bench::run(a, {}, out);
    };
    if (taliron({"initdb"}).exitCode != 0 || taliron({"db-check"}).exitCode != 0) {
        std::fprintf(stderr, "cannot create the database\n");
        return 3;
    }
    const QString db = home + QStringLiteral("TALIRON.GDB");
    const QString templ = dir + QStringLiteral("template.gdb");
    // The copy is taken after both set-up commands have ended, so no process is writing to the
    // database. Later runs start from this state instead of from what an earlier one left behind.
    QFile::copy(db, templ);

    // isql works on the same engine set-up as the program (fb/engine).
    const std::vector<std::string> fbEnv = {
        "FIREBIRD=" + QString(home + QStringLiteral("fb/engine/")).toStdString(),
        "FIREBIRD_LOCK=" + QString(home + QStringLiteral("fb/")).toStdString(),
        "FIREBIRD_TMP=" + QString(home + QStringLiteral("fb/")).toStdString()};
    // The character set is given because the rows hold Polish letters in UTF-8. The program itself
    // is looked up on the PATH.
    auto isql = [&](const QString &script, const QString &database, const std::string &out = "/dev/null") {
        return bench::run({"isql-fb", "-q", "-ch", "UTF8", "-user", "SYSDBA", "-i", script.toStdString(),
                           database.toStdString()},
                          fbEnv, out);
    };
    // The script's rows belong to a company and a document made beforehand.
    const QString isqlTempl = dir + QStringLiteral("isql-template.gdb");
    copyFresh(templ, isqlTempl);
    {
        const QString setup = dir + QStringLiteral("setup.sql");
        QFile f(setup);
        if (!f.open(QIODevice::WriteOnly))
            return 3;
        // The document is tied to the company through MAX(ID), not through the number inserted,
        // and the last SELECT prints the key the document really has.
        f.write("INSERT INTO JPKFIRMY (ID, NIP) VALUES (-1, '5261040828');\n"
                "INSERT INTO JPKDOKUMENTY (ID, ID_FIRMA, TYP) SELECT -1, MAX(ID), 'vat' FROM JPKFIRMY;\n"
                "COMMIT;\nSELECT 'DOC=' || MAX(ID) FROM JPKDOKUMENTY;\n");
        // Closing flushes the script to disk before isql reads it.
        f.close();
        const QString out = dir + QStringLiteral("setup.out");
        if (isql(setup, isqlTempl, out.toStdString()).exitCode != 0) {
            std::fprintf(stderr, "isql-fb failed: %s\n", qPrintable(readAll(out)));
            return 3;
        }
        // Only digits are accepted after DOC=, so a line with 17 gives key 17, while a negative
        // key does not match and stops the run.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("DOC=(\\d+)")).match(readAll(out));
        if (!m.hasMatch()) {
            std::fprintf(stderr, "isql-fb gave no document key: %s\n", qPrintable(readAll(out)));
            return 3;
        }
        const QString file = dir + QStringLiteral("merged.xml"), script = dir + QStringLiteral("rows.sql");
        // The key must come from the same template the script is later run on, as the INSERT
        // statements carry it as a plain number.
        if (!writeFiles(file, script, o.rows, m.captured(1).toInt()))
            return 3;
    }
    const QString file = dir + QStringLiteral("merged.xml"), script = dir + QStringLiteral("rows.sql");
    std::printf("store_bench: %d rows (%d sale, %d purchase), %.1f MB file, %.1f MB script, %d rounds\n",
                o.rows, o.rows * 3 / 5, o.rows - o.rows * 3 / 5, double(QFileInfo(file).size()) / 1048576.0,
                double(QFileInfo(script).size()) / 1048576.0, o.rounds);
    std::fflush(stdout);

    // Peak memory first, while this process is small (a child's peak counts
    // the memory of the process that started it).
    double rssSmall = 0, rssBig = 0, rssBigMb = 0;
    // A row count of 0 or less skips the memory part here and its line in the report.
    if (o.rssRows > 0) {
        const QString big = dir + QStringLiteral("rss.xml"), small = dir + QStringLiteral("rss-small.xml");
        // No script is wanted here, so the document key is not used and 0 will do.
        if (!writeFiles(big, QString(), o.rssRows, 0) || !writeFiles(small, QString(), 10, 0))
            return 3;
        rssBigMb = double(QFileInfo(big).size()) / 1048576.0;
        copyFresh(templ, db);
        const bench::Run s = taliron({"store", small.toStdString()});
        // The second store gets a fresh copy as well; otherwise it would start on a database that
        // already holds the 10 rows.
        copyFresh(templ, db);
        const bench::Run b = taliron({"store", big.toStdString()});
        if (s.exitCode != 0 || b.exitCode != 0) {
            std::fprintf(stderr, "taliron-cli store failed (%d, %d)\n", s.exitCode, b.exitCode);
            return 3;
        }
        rssSmall = s.peakMb;
        rssBig = b.peakMb;
        // The large input is not needed again, so its disk space is freed before the timed rounds.
        QFile::remove(big);
    }

    bench::Pair storePair, exportPair;
    const QString isqlDb = dir + QStringLiteral("isql.gdb");
    const QString keyOut = dir + QStringLiteral("store.out");
    for (int r = 0; r < o.rounds; ++r) {
        // Declared outside the lambda that fills it because the same run is used twice: as the
        // subject against isql and as the baseline for the export.
        bench::Run store;
        // In even rounds isql goes first, in odd ones the store. The database copies are made
        // inside the lambdas but outside bench::run, whose timer covers just the child process, so
        // copying is not measured.
        bench::round(
            storePair, r,
            [&] {
                copyFresh(templ, db);
                store = taliron({"store", file.toStdString()}, keyOut.toStdString());
                return store;
            },
            [&] {
                copyFresh(isqlTempl, isqlDb);
                return isql(script, isqlDb);
            });
        // The last line store printed is taken as the document key. Trimming first keeps the final
        // line end from producing an empty last line.
        const QStringList lines = readAll(keyOut).trimmed().split(QLatin1Char('\n'));
        const QString key = lines.isEmpty() ? QString() : lines.last().trimmed();
        // Reads back the document this round's store has just written. The script works on a
        // database file of its own, so it does not matter which of the two went last.
        const bench::Run exported =
            taliron({"export", key.toStdString(), QString(dir + QStringLiteral("export.xml")).toStdString()});
        // One failed run ends the benchmark, as the time of a process that gave up early would
        // spoil the medians.
        if (store.exitCode != 0 || storePair.baseline.back().exitCode != 0 || exported.exitCode != 0) {
            std::fprintf(stderr, "a run failed: store %d, isql %d, export %d\n", store.exitCode,
                         storePair.baseline.back().exitCode, exported.exitCode);
            return 3;
        }
        // A store of 4.0 s and an export of 1.2 s add the ratio 0.30 here.
        exportPair.add(exported, store);
        std::printf("round %d: store/isql %.2fx, export/store %.2fx (wall)\n", r + 1,
                    storePair.wallRatios.back(), exportPair.wallRatios.back());
        std::fflush(stdout);
    }

    std::printf("\nmedian of %d rounds:\n", o.rounds);
    // Rows per second come from the median wall time: 100000 rows in 4 s print as 25000.
    std::printf("  %-40s %7.2f s wall %7.2f s cpu %9.0f rows/s\n", "isql-fb script, one transaction",
                storePair.baselineWall(), storePair.baselineCpu(), o.rows / storePair.baselineWall());
    std::printf("  %-40s %7.2f s wall %7.2f s cpu %9.0f rows/s\n", "taliron-cli store",
                storePair.subjectWall(), storePair.subjectCpu(), o.rows / storePair.subjectWall());
    std::printf("  %-40s %7.2f s wall %7.2f s cpu\n", "taliron-cli export", exportPair.subjectWall(),
                exportPair.subjectCpu());
    std::printf("\ntargets (median of the rounds' ratios):\n");
    // The limit is passed twice, as text for the report and as a number for the verdict, and the
    // two have to be changed together. Wall time decides first; cpu time is looked at when wall
    // time misses.
    bench::printTarget("store vs an isql script of the same rows", storePair, "0.5x", 0.5);
    bench::printTarget("export vs store of the same document", exportPair, "0.4x", 0.4);
    if (o.rssRows > 0)
        std::printf("  peak RSS of store: %d rows (%.0f MB file) %.1f MB, 10 rows %.1f MB: growth %.1f MB "
                    "(target <= 40 MB) %s\n",
                    o.rssRows, rssBigMb, rssBig, rssSmall, rssBig - rssSmall,
                    rssBig - rssSmall <= 40 ? "met" : "NOT MET");
    // A missed target is only printed. The exit code reports whether the runs worked, not whether
    // they were fast enough.
    return 0;
}
