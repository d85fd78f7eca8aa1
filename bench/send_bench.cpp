// A send's compress and encrypt against zip -6 piped to openssl, run by run.
//
// Generates a JPK_VAT(3) file of ROWS rows as the program rebuilds a stored
// document for sending (CR LF, TAB), then ROUNDS rounds; in each, the two
// run back to back as child processes, taking turns at going first:
//   the send's first stage: brevik's ZipContent_ext and DoJpkInitUploadFile
//     of libVantelSignXML, called as the program calls them
//   vs  zip -6 of the file piped to openssl enc -aes-256-cbc
// and prints the median of each round's ratio (wall and cpu time) beside
// its target, and the blob's size beside zip -6's (target: at most 3 %
// larger).
//
// usage: bench_send_bench [--rows N] [--rounds R] [--key PEM] [--keep]
//        bench_send_bench --pack DIR KEY   (the send's stage, run as a child)
#include "BenchSupport.h"

#include "submission/DllLib.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const QString kDoc = QStringLiteral("doc.xml");

// What TCodeAndSendDoc::PrepareUploadFiles does with its work file.
int pack(const QString &dir, const QString &key) {
    try {
        TdllLib::GetEDeklDLLFunction(QStringLiteral("ZipContent_ext"), dir, dir + kDoc,
                                     dir + QStringLiteral("doc.zip"));
        return TdllLib::DoJpkInitUploadFile(
            TdllLib::PackUtf8(dir), TdllLib::PackUtf8(kDoc),
            TdllLib::PackUtf8(QStringLiteral("doc.upload.xml")), TdllLib::PackUtf8(QStringLiteral("doc.zip")),
            TdllLib::PackUtf8(QStringLiteral("doc.zip.aes")), TdllLib::PackUtf8(key));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 3;
    }
}

bool generate(const QString &path, int rows) {
    FILE *f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        return false;
    std::string s =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
        "<JPK xmlns=\"http://jpk.mf.gov.pl/wzor/2017/11/13/1113/\" >\r\n"
        "\t<Naglowek>\r\n"
        "\t\t<KodFormularza wersjaSchemy=\"1-1\" kodSystemowy=\"JPK_VAT (3)\">JPK_VAT</KodFormularza>\r\n"
        "\t\t<WariantFormularza>3</WariantFormularza>\r\n\t\t<CelZlozenia>0</CelZlozenia>\r\n"
        "\t\t<DataWytworzeniaJPK>2018-03-05T10:00:00Z</DataWytworzeniaJPK>\r\n"
        "\t\t<DataOd>2018-02-01</DataOd>\r\n\t\t<DataDo>2018-02-28</DataDo>\r\n"
        "\t\t<NazwaSystemu>Taliron</NazwaSystemu>\r\n\t</Naglowek>\r\n"
        "\t<Podmiot1>\r\n\t\t<NIP>5261040828</NIP>\r\n"
        "\t\t<PelnaNazwa>Firma Testowa Sp. z o.o.</PelnaNazwa>\r\n\t</Podmiot1>\r\n";
    bench::Amounts amounts(11);
    const int sale = rows * 3 / 5;
    for (int i = 0; i < rows; ++i) {
        const bool isSale = i < sale;
        const int lp = isSale ? i + 1 : i - sale + 1;
        bench::appendRow(s, isSale, lp, bench::rowText(lp, isSale, amounts.next()),
                         isSale ? amounts.sale() : amounts.purchase(), "\t", "\t\t", "\r\n");
        if (i + 1 == sale)
            s += "\t<SprzedazCtrl>\r\n\t\t<LiczbaWierszySprzedazy>" + std::to_string(sale) +
                 "</LiczbaWierszySprzedazy>\r\n\t\t<PodatekNalezny>0.00</PodatekNalezny>\r\n\t</"
                 "SprzedazCtrl>\r\n";
        if (s.size() > (1 << 20)) {
            std::fwrite(s.data(), 1, s.size(), f);
            s.clear();
        }
    }
    s += "\t<ZakupCtrl>\r\n\t\t<LiczbaWierszyZakupow>" + std::to_string(rows - sale) +
         "</LiczbaWierszyZakupow>\r\n\t\t<PodatekNaliczony>0.00</PodatekNaliczony>\r\n\t</ZakupCtrl>\r\n</"
         "JPK>\r\n";
    std::fwrite(s.data(), 1, s.size(), f);
    return std::fclose(f) == 0;
}

double megabytes(const QString &path) {
    return double(QFileInfo(path).size()) / 1048576.0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--pack"))
        return pack(args[2], args[3]);

    int rows = bench::envSize("TALIRON_BENCH_ROWS", 230000),
        rounds = bench::envSize("TALIRON_BENCH_ROUNDS", 5);
    QString key = QStringLiteral(TALIRON_SOURCE_DIR "/data/rsa_test.pem");
    bool keep = false;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--rows") && hasValue)
            rows = args[++i].toInt();
        else if (a == QLatin1String("--rounds") && hasValue)
            rounds = std::max(1, args[++i].toInt());
        else if (a == QLatin1String("--key") && hasValue)
            key = QFileInfo(args[++i]).absoluteFilePath();
        else if (a == QLatin1String("--keep"))
            keep = true;
        else {
            std::fprintf(stderr, "usage: bench_send_bench [--rows N] [--rounds R] [--key PEM] [--keep]\n");
            return 2;
        }
    }
    QTemporaryDir work;
    work.setAutoRemove(!keep);
    const QString dir = work.path() + QLatin1Char('/');
    std::printf("generating a JPK_VAT(3) file of %d rows...\n", rows);
    std::fflush(stdout);
    if (!generate(dir + kDoc, rows)) {
        std::fprintf(stderr, "cannot write the document\n");
        return 3;
    }

    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    auto send = [&] {
        QFile::remove(dir + QStringLiteral("doc.zip"));
        QFile::remove(dir + QStringLiteral("doc.zip.aes"));
        return bench::run({self, "--pack", dir.toStdString(), key.toStdString()});
    };
    // A fixed key and IV: openssl's own key derivation is no part of the work.
    const std::string pipeline = "cd '" + dir.toStdString() +
                                 "' && zip -q -6 - doc.xml | openssl enc -aes-256-cbc -K "
                                 "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f -iv "
                                 "0f0e0d0c0b0a09080706050403020100 -out zip6.zip.aes";
    auto baseline = [&] { return bench::run({"sh", "-c", pipeline}); };

    bench::Pair pair;
    for (int r = 0; r < rounds; ++r) {
        bench::round(pair, r, send, baseline);
        if (pair.subject.back().exitCode != 0 || pair.baseline.back().exitCode != 0) {
            std::fprintf(stderr, "a run failed: send %d, zip | openssl %d\n", pair.subject.back().exitCode,
                         pair.baseline.back().exitCode);
            return 3;
        }
        std::printf("round %d: %.2fx wall, %.2fx cpu\n", r + 1, pair.wallRatios.back(),
                    pair.cpuRatios.back());
        std::fflush(stdout);
    }

    const double blob = megabytes(dir + QStringLiteral("doc.zip.aes"));
    const double zipBlob = megabytes(dir + QStringLiteral("zip6.zip.aes"));
    const double growth = (blob / zipBlob - 1) * 100;
    std::printf("\nJPK_VAT(3): %d rows, %.1f MB; median of %d rounds\n", rows, megabytes(dir + kDoc), rounds);
    std::printf("  %-44s %7.2f s wall %7.2f s cpu\n", "zip -6 | openssl enc -aes-256-cbc",
                pair.baselineWall(), pair.baselineCpu());
    std::printf("  %-44s %7.2f s wall %7.2f s cpu\n", "ZipContent_ext + DoJpkInitUploadFile",
                pair.subjectWall(), pair.subjectCpu());
    std::printf("\ntargets (median of the rounds' ratios):\n");
    bench::printTarget("compress + encrypt vs zip -6 | openssl enc", pair, "1.0x", 1.0);
    std::printf("  %-58s %6.2f MB, zip -6's %.2f MB: %+.1f %%   target <= +3 %%  %s\n", "blob", blob, zipBlob,
                growth, growth <= 3 ? "met" : "NOT MET");
    return 0;
}
