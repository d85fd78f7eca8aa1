// JPK_VAT(3) validation and merge against xmllint's streaming schema check.
//
// Generates FILES files of ROWS rows (60% sale, 40% purchase), then measures
// in one run, each as a child process: xmllint --stream --noout --schema
// over all files (the baseline), taliron-cli validate over the same files,
// and taliron-cli merge of them; prints times, peak RSS and the ratios.
// Peak RSS growth is the difference against the same runs on small files.
//
// usage: bench_xml_bench [--rows N] [--files K] [--xsd DIR] [--dir DIR] [--keep]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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
struct Run {
    double seconds = 0;
    double cpuSeconds = 0; // user + system: steadier than wall time on a shared machine
    double peakMb = 0;
    int exitCode = -1;
};

Run run(const std::vector<std::string> &args, const std::vector<std::string> &extraEnv = {}) {
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envStore;
    for (char **e = environ; *e; ++e)
        envStore.emplace_back(*e);
    for (const std::string &e : extraEnv)
        envStore.push_back(e);
    std::vector<char *> envp;
    for (std::string &e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Run r;
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        posix_spawn_file_actions_destroy(&actions);
        return r;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    r.seconds = timer.nsecsElapsed() / 1e9;
    r.peakMb = usage.ru_maxrss / 1024.0;
    r.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                   usage.ru_stime.tv_usec / 1e6;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    posix_spawn_file_actions_destroy(&actions);
    return r;
}

// A JPK_VAT(3) file with the given rows; every value is valid for the schema.
bool generate(const QString &path, int sale, int purchase, int seed) {
    FILE *f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        return false;
    std::setvbuf(f, nullptr, _IOFBF, 1 << 20);
    std::fprintf(
        f,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<JPK xmlns=\"http://jpk.mf.gov.pl/wzor/2017/11/13/1113/\" "
        "xmlns:etd=\"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/01/25/eD/DefinicjeTypy/\">\n"
        "  <Naglowek>\n"
        "    <KodFormularza kodSystemowy=\"JPK_VAT (3)\" wersjaSchemy=\"1-1\">JPK_VAT</KodFormularza>\n"
        "    <WariantFormularza>3</WariantFormularza>\n    <CelZlozenia>0</CelZlozenia>\n"
        "    <DataWytworzeniaJPK>2018-03-05T10:00:00</DataWytworzeniaJPK>\n"
        "    <DataOd>2018-02-01</DataOd>\n    <DataDo>2018-02-28</DataDo>\n"
        "    <NazwaSystemu>Generator %d</NazwaSystemu>\n  </Naglowek>\n"
        "  <Podmiot1>\n    <NIP>5261040828</NIP>\n    <PelnaNazwa>Firma Testowa Sp. z o.o.</PelnaNazwa>\n"
        "  </Podmiot1>\n",
        seed);
    unsigned x = 2166136261u ^ unsigned(seed);
    auto next = [&]() {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    for (int i = 1; i <= sale; ++i) {
        const unsigned r = next();
        const unsigned net = r % 1000000;
        std::fprintf(f,
                     "  <SprzedazWiersz>\n    <LpSprzedazy>%d</LpSprzedazy>\n"
                     "    <NrKontrahenta>%010u</NrKontrahenta>\n"
                     "    <NazwaKontrahenta>Kontrahent nr %u &amp; Wspólnicy Sp. j.</NazwaKontrahenta>\n"
                     "    <AdresKontrahenta>ul. Długa %u, 00-%03u Warszawa</AdresKontrahenta>\n"
                     "    <DowodSprzedazy>FV/%d/02/2018</DowodSprzedazy>\n"
                     "    <DataWystawienia>2018-02-%02u</DataWystawienia>\n",
                     i, 1000000000u + r % 899999999u, r % 5000, r % 200 + 1, r % 1000, i, r % 28 + 1);
        if (r & 1)
            std::fprintf(f, "    <DataSprzedazy>2018-02-%02u</DataSprzedazy>\n", (r >> 3) % 28 + 1);
        if ((r & 6) == 0)
            std::fprintf(f, "    <K_10>%u.%02u</K_10>\n", net / 100, net % 100);
        if (r & 8)
            std::fprintf(f, "    <K_15>0.00</K_15>\n    <K_16>0.00</K_16>\n");
        std::fprintf(f, "    <K_19>%u.%02u</K_19>\n    <K_20>%u.%02u</K_20>\n  </SprzedazWiersz>\n",
                     net / 100, net % 100, net * 23 / 10000, (net * 23 / 100) % 100);
    }
    if (sale > 0)
        std::fprintf(f,
                     "  <SprzedazCtrl>\n    <LiczbaWierszySprzedazy>%d</LiczbaWierszySprzedazy>\n"
                     "    <PodatekNalezny>0.00</PodatekNalezny>\n  </SprzedazCtrl>\n",
                     sale);
    for (int i = 1; i <= purchase; ++i) {
        const unsigned r = next();
        const unsigned net = r % 500000;
        std::fprintf(f,
                     "  <ZakupWiersz>\n    <LpZakupu>%d</LpZakupu>\n    <NrDostawcy>PL%010u</NrDostawcy>\n"
                     "    <NazwaDostawcy>Dostawca %u S.A.</NazwaDostawcy>\n"
                     "    <AdresDostawcy>ul. Krótka %u, Kraków</AdresDostawcy>\n"
                     "    <DowodZakupu>Z/%d/2018</DowodZakupu>\n    <DataZakupu>2018-02-%02u</DataZakupu>\n"
                     "    <K_45>%u.%02u</K_45>\n    <K_46>%u.%02u</K_46>\n  </ZakupWiersz>\n",
                     i, 1000000000u + r % 899999999u, r % 3000, r % 90 + 1, i, r % 28 + 1, net / 100,
                     net % 100, net * 23 / 10000, (net * 23 / 100) % 100);
    }
    if (purchase > 0)
        std::fprintf(f,
                     "  <ZakupCtrl>\n    <LiczbaWierszyZakupow>%d</LiczbaWierszyZakupow>\n"
                     "    <PodatekNaliczony>0.00</PodatekNaliczony>\n  </ZakupCtrl>\n",
                     purchase);
    std::fprintf(f, "</JPK>\n");
    return std::fclose(f) == 0;
}

QString findSchemaFolder(const QString &given) {
    QStringList candidates;
    if (!given.isEmpty())
        candidates << given;
    candidates << QStringLiteral(TALIRON_SOURCE_DIR "/data/xsd");
    if (!qEnvironmentVariableIsEmpty("TALIRON_REFERENCE_DIR"))
        candidates << qEnvironmentVariable("TALIRON_REFERENCE_DIR") + QStringLiteral("/xsd");
    candidates << QStringLiteral(TALIRON_SOURCE_DIR "/../shared/reference/xsd");
    for (const QString &c : candidates)
        if (!QDir(c).entryList({QStringLiteral("Schemat_JPK_VAT(3)*.xsd")}, QDir::Files).isEmpty())
            return QDir(c).absolutePath() + QLatin1Char('/');
    return QString();
}

struct Measure {
    Run xmllint, validate, merge;
};

Measure measure(const QString &cli, const QString &home, const QString &schema, const QString &catalog,
                const QStringList &files, const QString &out) {
    Measure m;
    std::vector<std::string> xl = {"xmllint", "--stream", "--noout",
                                   "--nonet", "--schema", schema.toStdString()};
    std::vector<std::string> va = {cli.toStdString(), "--home", home.toStdString(), "validate"};
    std::vector<std::string> me = {cli.toStdString(), "--home", home.toStdString(),
                                   "merge",           "-o",     out.toStdString()};
    for (const QString &f : files) {
        xl.push_back(f.toStdString());
        va.push_back(f.toStdString());
        me.push_back(f.toStdString());
    }
    // Each measured three times, alternating, and the fastest run kept: the
    // machine is shared and one run alone is noisy.
    auto best = [](const Run &a, const Run &b) {
        Run r = a.seconds <= b.seconds ? a : b;
        r.cpuSeconds = std::min(a.cpuSeconds, b.cpuSeconds);
        r.peakMb = std::max(a.peakMb, b.peakMb);
        r.exitCode = a.exitCode != 0 ? a.exitCode : b.exitCode;
        return r;
    };
    for (int round = 0; round < 3; ++round) {
        const Run x = run(xl, {"XML_CATALOG_FILES=" + catalog.toStdString()});
        const Run v = run(va);
        const Run g = run(me);
        m.xmllint = round == 0 ? x : best(m.xmllint, x);
        m.validate = round == 0 ? v : best(m.validate, v);
        m.merge = round == 0 ? g : best(m.merge, g);
    }
    return m;
}

bool allPassed(const Measure &m) {
    bool ok = true;
    for (auto [name, r] : {std::pair{"xmllint", m.xmllint}, {"validate", m.validate}, {"merge", m.merge}})
        if (r.exitCode != 0) {
            std::fprintf(stderr, "%s failed (exit %d)\n", name, r.exitCode);
            ok = false;
        }
    return ok;
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    int rows = 250000, files = 4;
    QString xsdGiven, dirGiven;
    bool keep = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--rows") && hasValue)
            rows = args[++i].toInt();
        else if (a == QLatin1String("--files") && hasValue)
            files = args[++i].toInt();
        else if (a == QLatin1String("--xsd") && hasValue)
            xsdGiven = args[++i];
        else if (a == QLatin1String("--dir") && hasValue)
            dirGiven = args[++i];
        else if (a == QLatin1String("--keep"))
            keep = true;
        else {
            std::fprintf(stderr,
                         "usage: bench_xml_bench [--rows N] [--files K] [--xsd DIR] [--dir DIR] [--keep]\n");
            return 2;
        }
    }
    const QString cli = QCoreApplication::applicationDirPath() + QStringLiteral("/taliron-cli");
    const QString xsd = findSchemaFolder(xsdGiven);
    if (xsd.isEmpty()) {
        std::fprintf(stderr, "no JPK_VAT(3) schema: give --xsd DIR\n");
        return 2;
    }
    QTemporaryDir tmp(dirGiven.isEmpty() ? QDir::tempPath() + QStringLiteral("/xml_bench-XXXXXX")
                                         : dirGiven + QStringLiteral("/xml_bench-XXXXXX"));
    tmp.setAutoRemove(!keep);
    const QString home = tmp.path() + QLatin1Char('/');
    QDir().mkpath(home + QStringLiteral("xsd"));
    QString schema;
    for (const QString &f : QDir(xsd).entryList({QStringLiteral("*.xsd")}, QDir::Files)) {
        QFile::copy(xsd + f, home + QStringLiteral("xsd/") + f);
        if (f.startsWith(QLatin1String("Schemat_JPK_VAT(3)")))
            schema = home + QStringLiteral("xsd/") + f;
    }
    // xmllint finds the imported schemas through a catalog; the program
    // through its own loader.
    const QString catalog = home + QStringLiteral("catalog.xml");
    QFile cat(catalog);
    if (!cat.open(QIODevice::WriteOnly))
        return 3;
    const QString local = QStringLiteral("file://") + home + QStringLiteral("xsd/");
    for (const char *prefix : {"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/01/25/eD/DefinicjeTypy/",
                               "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2013/05/23/eD/KodyCECHKRAJOW/"})
        cat.write(QStringLiteral("  <rewriteURI uriStartString=\"%1\" rewritePrefix=\"%2\"/>\n"
                                 "  <rewriteSystem systemIdStartString=\"%1\" rewritePrefix=\"%2\"/>\n")
                      .arg(QLatin1String(prefix), local)
                      .toUtf8()
                      .prepend(cat.pos() == 0
                                   ? "<catalog xmlns=\"urn:oasis:names:tc:entity:xmlns:xml:catalog\">\n"
                                   : ""));
    cat.write("</catalog>\n");
    cat.close();

    auto makeSet = [&](const QString &tag, int n) {
        QStringList set;
        const int sale = n * 3 / 5;
        for (int i = 0; i < files; ++i) {
            const QString p = home + QStringLiteral("%1-%2.xml").arg(tag).arg(i + 1);
            if (!generate(p, sale, n - sale, i + 1))
                return QStringList();
            set << p;
        }
        return set;
    };
    std::printf("generating %d JPK_VAT(3) files of %d rows...\n", files, rows);
    std::fflush(stdout);
    const QStringList small = makeSet(QStringLiteral("small"), 1000);
    const QStringList big = makeSet(QStringLiteral("big"), rows);
    if (small.isEmpty() || big.isEmpty()) {
        std::fprintf(stderr, "cannot write the input files\n");
        return 3;
    }
    qint64 bytes = 0;
    for (const QString &f : big)
        bytes += QFileInfo(f).size();

    const Measure s = measure(cli, home, schema, catalog, small, home + QStringLiteral("small-merged.xml"));
    const Measure b = measure(cli, home, schema, catalog, big, home + QStringLiteral("big-merged.xml"));
    if (!allPassed(s) || !allPassed(b))
        return 1;

    const double mb = bytes / 1048576.0;
    std::printf("\nJPK_VAT(3): %d files x %d rows (%d sale, %d purchase), %.1f MB\n", files, rows,
                rows * 3 / 5, rows - rows * 3 / 5, mb);
    auto line = [&](const char *what, const Run &r, const char *target) {
        std::printf("  %-40s %7.2f s wall %7.2f s cpu %6.1f MB/s  peak RSS %6.1f MB", what, r.seconds,
                    r.cpuSeconds, mb / r.seconds, r.peakMb);
        if (target)
            std::printf("  ratio %.2fx wall, %.2fx cpu (target <= %s)", r.seconds / b.xmllint.seconds,
                        r.cpuSeconds / b.xmllint.cpuSeconds, target);
        std::printf("\n");
    };
    line("xmllint --stream --noout --schema", b.xmllint, nullptr);
    line("taliron-cli validate", b.validate, "1.3x");
    line("taliron-cli merge (validate+check+join)", b.merge, "2.5x");
    std::printf("  peak RSS growth from %d x 1000 rows: xmllint %+.1f MB, validate %+.1f MB, merge %+.1f MB "
                "(target <= 100 MB)\n",
                files, b.xmllint.peakMb - s.xmllint.peakMb, b.validate.peakMb - s.validate.peakMb,
                b.merge.peakMb - s.merge.peakMb);
    std::printf("  merged file: %.1f MB\n",
                QFileInfo(home + QStringLiteral("big-merged.xml")).size() / 1048576.0);
    return 0;
}
