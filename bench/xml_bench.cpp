// JPK_VAT(3) validation and merge against their baselines, run by run.
//
// Generates FILES files of ROWS rows (60% sale, 40% purchase, the amount
// columns of a real register), then runs ROUNDS rounds; in each, every
// measurement runs back to back with its baseline, as child processes,
// taking turns at going first:
//   taliron-cli merge of all files   vs  xmllint --stream --noout --schema of them
//   taliron-cli validate of one file vs  a bare xmlTextReaderRead loop over it
//   taliron-cli validate of all files vs xmllint of them (for information)
// and prints the median of each round's ratio (wall and cpu time) beside its
// target, then peak RSS growth from small files to these. With --gigabyte
// (or TALIRON_BENCH_GB=1; off by default, for its minutes and its disk) it
// also merges files of ten times the rows (4 x 250 MB by default) against
// xmllint and compares the merge's CPU time per MB at the two sizes
// (target: within 10 %).
//
// usage: bench_xml_bench [--rows N] [--files K] [--rounds R] [--gigabyte] [--cli PATH] [--xsd DIR]
//                        [--dir DIR] [--keep]
//        bench_xml_bench --read FILE...   (the bare reader loop, run as a child)
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <libxml/xmlreader.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// What the bare baseline does: read every node, nothing else, with the
// options the program's reader uses.
int readOnly(int argc, char **argv) {
    xmlInitParser();
    for (int i = 2; i < argc; ++i) {
        xmlTextReaderPtr r =
            xmlReaderForFile(argv[i], nullptr, XML_PARSE_NONET | XML_PARSE_BIG_LINES | XML_PARSE_COMPACT);
        if (!r)
            return 1;
        int ret;
        while ((ret = xmlTextReaderRead(r)) == 1) {
        }
        xmlFreeTextReader(r);
        if (ret != 0)
            return 1;
    }
    return 0;
}

bool generate(const QString &path, int sale, int purchase, int seed) {
    FILE *f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        return false;
    std::string s;
    s.reserve(1 << 21);
    char head[1024];
    std::snprintf(
        head, sizeof head,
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
    s += head;
    bench::Amounts amounts{unsigned(seed)};
    auto spill = [&]() {
        if (s.size() > (1 << 20)) {
            std::fwrite(s.data(), 1, s.size(), f);
            s.clear();
        }
    };
    for (int i = 1; i <= sale; ++i) {
        bench::appendRow(s, true, i, bench::rowText(i, true, amounts.next()), amounts.sale(), "  ", "    ",
                         "\n");
        spill();
    }
    if (sale > 0)
        s += "  <SprzedazCtrl>\n    <LiczbaWierszySprzedazy>" + std::to_string(sale) +
             "</LiczbaWierszySprzedazy>\n    <PodatekNalezny>0.00</PodatekNalezny>\n  </SprzedazCtrl>\n";
    for (int i = 1; i <= purchase; ++i) {
        bench::appendRow(s, false, i, bench::rowText(i, false, amounts.next()), amounts.purchase(), "  ",
                         "    ", "\n");
        spill();
    }
    if (purchase > 0)
        s += "  <ZakupCtrl>\n    <LiczbaWierszyZakupow>" + std::to_string(purchase) +
             "</LiczbaWierszyZakupow>\n    <PodatekNaliczony>0.00</PodatekNaliczony>\n  </ZakupCtrl>\n";
    s += "</JPK>\n";
    std::fwrite(s.data(), 1, s.size(), f);
    return std::fclose(f) == 0;
}

QString findSchemaFolder(const QString &given) {
    QStringList candidates;
    if (!given.isEmpty())
        candidates << given;
    candidates << QStringLiteral(TALIRON_SOURCE_DIR "/data/xsd");
    for (const QString &c : candidates)
        if (!QDir(c).entryList({QStringLiteral("Schemat_JPK_VAT(3)*.xsd")}, QDir::Files).isEmpty())
            return QDir(c).absolutePath() + QLatin1Char('/');
    return QString();
}

std::vector<std::string> with(std::vector<std::string> args, const QStringList &files) {
    for (const QString &f : files)
        args.push_back(f.toStdString());
    return args;
}

// Where taliron-cli's output goes (.out, .err), to be shown when a run fails.
QString outputFiles;

bool passed(const char *what, const bench::Run &r) {
    if (r.exitCode == 0)
        return true;
    std::fprintf(stderr, "%s failed (exit %d)\n", what, r.exitCode);
    for (const char *suffix : {".out", ".err"}) {
        QFile f(outputFiles + QLatin1String(suffix));
        if (!outputFiles.isEmpty() && f.open(QIODevice::ReadOnly))
            std::fprintf(stderr, "%s\n", f.readAll().constData());
    }
    return false;
}
} // namespace

int main(int argc, char **argv) {
    if (argc > 1 && std::strcmp(argv[1], "--read") == 0)
        return readOnly(argc, argv);
    QCoreApplication app(argc, argv);
    int rows = bench::envSize("TALIRON_BENCH_ROWS", 60000), files = 4,
        rounds = bench::envSize("TALIRON_BENCH_ROUNDS", 5);
    QString xsdGiven, dirGiven, cli = QCoreApplication::applicationDirPath() + QStringLiteral("/taliron-cli");
    bool keep = false, gigabyte = bench::envSize("TALIRON_BENCH_GB", 0) > 0;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--rows") && hasValue)
            rows = args[++i].toInt();
        else if (a == QLatin1String("--files") && hasValue)
            files = args[++i].toInt();
        else if (a == QLatin1String("--rounds") && hasValue)
            rounds = std::max(1, args[++i].toInt());
        else if (a == QLatin1String("--cli") && hasValue)
            cli = args[++i];
        else if (a == QLatin1String("--xsd") && hasValue)
            xsdGiven = args[++i];
        else if (a == QLatin1String("--dir") && hasValue)
            dirGiven = args[++i];
        else if (a == QLatin1String("--keep"))
            keep = true;
        else if (a == QLatin1String("--gigabyte"))
            gigabyte = true;
        else {
            std::fprintf(stderr, "usage: bench_xml_bench [--rows N] [--files K] [--rounds R] [--gigabyte] "
                                 "[--cli PATH] [--xsd DIR] [--dir DIR] [--keep]\n");
            return 2;
        }
    }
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
    {
        QFile cat(catalog);
        if (!cat.open(QIODevice::WriteOnly))
            return 3;
        const QString local = QStringLiteral("file://") + home + QStringLiteral("xsd/");
        cat.write("<catalog xmlns=\"urn:oasis:names:tc:entity:xmlns:xml:catalog\">\n");
        for (const char *prefix :
             {"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/01/25/eD/DefinicjeTypy/",
              "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2013/05/23/eD/KodyCECHKRAJOW/"})
            cat.write(QStringLiteral("  <rewriteURI uriStartString=\"%1\" rewritePrefix=\"%2\"/>\n"
                                     "  <rewriteSystem systemIdStartString=\"%1\" rewritePrefix=\"%2\"/>\n")
                          .arg(QLatin1String(prefix), local)
                          .toUtf8());
        cat.write("</catalog>\n");
    }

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

    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const std::vector<std::string> catalogEnv = {"XML_CATALOG_FILES=" + catalog.toStdString()};
    auto xmllint = [&](const QStringList &set) {
        return bench::run(
            with({"xmllint", "--stream", "--noout", "--nonet", "--schema", schema.toStdString()}, set),
            catalogEnv);
    };
    outputFiles = home + QStringLiteral("taliron-cli");
    const std::string out = QString(outputFiles + QStringLiteral(".out")).toStdString();
    const std::string err = QString(outputFiles + QStringLiteral(".err")).toStdString();
    auto validate = [&](const QStringList &set) {
        return bench::run(with({cli.toStdString(), "--home", home.toStdString(), "validate"}, set), {}, out,
                          err);
    };
    auto merge = [&](const QStringList &set, const QString &target) {
        QFile::remove(target);
        return bench::run(
            with({cli.toStdString(), "--home", home.toStdString(), "merge", "-o", target.toStdString()}, set),
            {}, out, err);
    };
    auto reader = [&](const QStringList &set) { return bench::run(with({self, "--read"}, set)); };

    // Peak memory on small files first: the growth is what the rows add.
    const bench::Run smallMerge = merge(small, home + QStringLiteral("small-merged.xml"));
    const bench::Run smallValidate = validate(small);
    if (!passed("merge of the small files", smallMerge) ||
        !passed("validate of the small files", smallValidate))
        return 1;

    bench::Pair mergePair, validatePair, validateAllPair;
    constexpr int kShortPairs = 3;
    const QStringList one{big.first()};
    const QString merged = home + QStringLiteral("big-merged.xml");
    for (int r = 0; r < rounds; ++r) {
        bench::round(
            mergePair, r, [&] { return merge(big, merged); }, [&] { return xmllint(big); });
        // A run this short is at the mercy of a busy machine: three pairs
        // a round.
        for (int k = 0; k < kShortPairs; ++k)
            bench::round(
                validatePair, r * kShortPairs + k, [&] { return validate(one); },
                [&] { return reader(one); });
        bench::round(
            validateAllPair, r, [&] { return validate(big); }, [&] { return xmllint(big); });
        for (const bench::Pair *p : {&mergePair, &validatePair, &validateAllPair})
            if (!passed("a run", p->subject.back()) || !passed("a baseline run", p->baseline.back()))
                return 1;
        std::printf("round %d: merge %.2fx / %.2fx, validate %.2fx / %.2fx, validate all %.2fx / %.2fx "
                    "(wall / cpu)\n",
                    r + 1, mergePair.wallRatios.back(), mergePair.cpuRatios.back(),
                    validatePair.wallRatios.back(), validatePair.cpuRatios.back(),
                    validateAllPair.wallRatios.back(), validateAllPair.cpuRatios.back());
        std::fflush(stdout);
    }

    // The same merge on ten times the rows: a gigabyte at the default size.
    bench::Pair gigaPair;
    qint64 gigaBytes = 0;
    if (gigabyte) {
        for (const QString &f : big)
            QFile::remove(f); // room on the disk for the large set
        std::printf("generating %d JPK_VAT(3) files of %d rows...\n", files, rows * 10);
        std::fflush(stdout);
        const QStringList giga = makeSet(QStringLiteral("giga"), rows * 10);
        if (giga.isEmpty()) {
            std::fprintf(stderr, "cannot write the large input files\n");
            return 3;
        }
        for (const QString &f : giga)
            gigaBytes += QFileInfo(f).size();
        const QString gigaMerged = home + QStringLiteral("giga-merged.xml");
        for (int r = 0; r < rounds; ++r) {
            bench::round(
                gigaPair, r, [&] { return merge(giga, gigaMerged); }, [&] { return xmllint(giga); });
            if (!passed("a run", gigaPair.subject.back()) ||
                !passed("a baseline run", gigaPair.baseline.back()))
                return 1;
            std::printf("round %d at %.0f MB: merge %.2fx / %.2fx (wall / cpu)\n", r + 1,
                        double(gigaBytes) / 1048576.0, gigaPair.wallRatios.back(), gigaPair.cpuRatios.back());
            std::fflush(stdout);
        }
        for (const QString &f : giga)
            QFile::remove(f);
        QFile::remove(gigaMerged);
    }

    const double mb = double(bytes) / 1048576.0;
    std::printf("\nJPK_VAT(3): %d files x %d rows (%d sale, %d purchase), %.1f MB; median of %d rounds\n",
                files, rows, rows * 3 / 5, rows - rows * 3 / 5, mb, rounds);
    std::printf("  %-44s %7.2f s wall %7.2f s cpu\n", "xmllint --stream --noout --schema, all files",
                mergePair.baselineWall(), mergePair.baselineCpu());
    std::printf("  %-44s %7.2f s wall %7.2f s cpu  %6.1f MB/s\n", "taliron-cli merge, all files",
                mergePair.subjectWall(), mergePair.subjectCpu(), mb / mergePair.subjectWall());
    std::printf("  %-44s %7.2f s wall %7.2f s cpu\n", "bare xmlTextReaderRead loop, one file",
                validatePair.baselineWall(), validatePair.baselineCpu());
    std::printf("  %-44s %7.2f s wall %7.2f s cpu\n", "taliron-cli validate, one file",
                validatePair.subjectWall(), validatePair.subjectCpu());
    std::printf("  %-44s %7.2f s wall %7.2f s cpu\n", "taliron-cli validate, all files",
                validateAllPair.subjectWall(), validateAllPair.subjectCpu());
    std::printf("\ntargets (median of the rounds' ratios):\n");
    bench::printTarget("merge of all files vs xmllint --stream --schema of them", mergePair, "1.0x", 1.0,
                       true);
    bench::printTarget("validate of one file vs a bare xmlTextReaderRead loop", validatePair, "1.7x", 1.7);
    std::printf("  %-58s (median of %d pairs)\n", "", int(validatePair.wallRatios.size()));
    std::printf("  %-58s %6.2fx wall %6.2fx cpu   (for information)\n",
                "validate of all files vs xmllint of them", validateAllPair.wallRatio(),
                validateAllPair.cpuRatio());
    std::printf("  peak RSS growth from %d x 1000 rows: merge %+.1f MB, validate %+.1f MB\n", files,
                mergePair.subjectPeakMb() - smallMerge.peakMb,
                validateAllPair.subjectPeakMb() - smallValidate.peakMb);
    std::printf("  merged file: %.1f MB\n", double(QFileInfo(merged).size()) / 1048576.0);
    if (gigabyte) {
        const double gmb = double(gigaBytes) / 1048576.0;
        std::printf("\nJPK_VAT(3): %d files x %d rows, %.1f MB; median of %d rounds\n", files, rows * 10, gmb,
                    rounds);
        std::printf("  %-44s %7.2f s wall %7.2f s cpu\n", "xmllint --stream --noout --schema, all files",
                    gigaPair.baselineWall(), gigaPair.baselineCpu());
        std::printf("  %-44s %7.2f s wall %7.2f s cpu  %6.1f MB/s\n", "taliron-cli merge, all files",
                    gigaPair.subjectWall(), gigaPair.subjectCpu(), gmb / gigaPair.subjectWall());
        bench::printTarget("merge of all files vs xmllint --stream --schema of them", gigaPair, "1.0x", 1.0,
                           true);
        const double perMb = mergePair.subjectCpu() / mb * 1000,
                     gigaPerMb = gigaPair.subjectCpu() / gmb * 1000;
        const double growth = (gigaPerMb / perMb - 1) * 100;
        std::printf(
            "  merge cpu per MB: %.2f ms at %.0f MB, %.2f ms at %.0f MB: %+.1f %%   target within 10 %%  "
            "%s\n",
            perMb, mb, gigaPerMb, gmb, growth, std::abs(growth) <= 10 ? "met" : "NOT MET");
        // The same growth of the ratio to xmllint, round by round: the
        // machine's speed at the time of each round cancels out.
        std::printf("  %-58s %+.1f %%   (for information)\n", "growth of the cpu ratio to xmllint",
                    (gigaPair.cpuRatio() / mergePair.cpuRatio() - 1) * 100);
    }
    return 0;
}
