// Hostile files against a sound one of the same size, run by run: the
// check of a file whose root holds 300,000 attributes (3.5 MB), or 100,000
// (1.1 MB), or whose one field holds 11 MB of text, against the check of a
// valid JPK_VAT(3) file of rows of 3.5 MB. Each round runs the hostile
// check and its baseline back to back as child processes, taking turns at
// going first; the figures are the medians of the rounds' ratios. A file
// refused for its size must cost no more than a sound file of that size,
// and the root check grows with the file, not with the square of its
// attributes.
//
// usage: bench_hostile_bench [--rounds R] [--cli PATH]
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

namespace {

const char kHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<JPK xmlns=\"http://jpk.mf.gov.pl/wzor/2017/11/13/1113/\"%s "
    "xmlns:etd=\"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/01/25/eD/DefinicjeTypy/\">\n"
    "  <Naglowek>\n"
    "    <KodFormularza kodSystemowy=\"JPK_VAT (3)\" wersjaSchemy=\"1-1\">JPK_VAT</KodFormularza>\n"
    "    <WariantFormularza>3</WariantFormularza>\n    <CelZlozenia>0</CelZlozenia>\n"
    "    <DataWytworzeniaJPK>2018-03-05T10:00:00</DataWytworzeniaJPK>\n"
    "    <DataOd>2018-02-01</DataOd>\n    <DataDo>2018-02-28</DataDo>\n"
    "    <NazwaSystemu>Generator</NazwaSystemu>\n  </Naglowek>\n"
    "  <Podmiot1>\n    <NIP>5261040828</NIP>\n    <PelnaNazwa>%s</PelnaNazwa>\n  </Podmiot1>\n";

// A JPK_VAT(3) file: the root's extra attributes, the company name, rows.
bool write(const QString &path, const std::string &rootAttributes, const std::string &name, int rows) {
    std::string s(sizeof kHead + rootAttributes.size() + name.size(), '\0');
    s.resize(size_t(std::snprintf(s.data(), s.size(), kHead, rootAttributes.c_str(), name.c_str())));
    bench::Amounts amounts{7};
    for (int i = 1; i <= rows; ++i)
        bench::appendRow(s, true, i, bench::rowText(i, true, amounts.next()), amounts.sale(), "  ", "    ",
                         "\n");
    if (rows > 0)
        s += "  <SprzedazCtrl>\n    <LiczbaWierszySprzedazy>" + std::to_string(rows) +
             "</LiczbaWierszySprzedazy>\n    <PodatekNalezny>0.00</PodatekNalezny>\n  </SprzedazCtrl>\n";
    s += "</JPK>\n";
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(s.data(), qint64(s.size())) == qint64(s.size());
}

std::string attributes(int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += " a" + std::to_string(i) + "=\"1\"";
    return out;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    int rounds = bench::envSize("TALIRON_BENCH_ROUNDS", 5);
    QString cli = QCoreApplication::applicationDirPath() + QStringLiteral("/taliron-cli");
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--cli") && i + 1 < args.size())
            cli = args[++i];
        else {
            std::fprintf(stderr, "usage: bench_hostile_bench [--rounds R] [--cli PATH]\n");
            return 2;
        }
    }
    QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/hostile_bench-XXXXXX"));
    const QString home = tmp.path() + QLatin1Char('/');
    const QString xsd = QStringLiteral(TALIRON_SOURCE_DIR "/data/xsd/");
    QDir().mkpath(home + QStringLiteral("xsd"));
    for (const QString &f : QDir(xsd).entryList({QStringLiteral("*.xsd")}, QDir::Files))
        QFile::copy(xsd + f, home + QStringLiteral("xsd/") + f);

    const QString sound = home + QStringLiteral("rows.xml"), many = home + QStringLiteral("attributes.xml"),
                  fewer = home + QStringLiteral("attributes-third.xml"),
                  text = home + QStringLiteral("text.xml");
    if (!write(sound, "", "Firma", 7200) || !write(many, attributes(300000), "Firma", 0) ||
        !write(fewer, attributes(100000), "Firma", 0) || !write(text, "", std::string(11000000, 'x'), 1)) {
        std::fprintf(stderr, "cannot write the input files\n");
        return 3;
    }
    auto validate = [&](const QString &file) {
        return [&cli, &home, file] {
            return bench::run(
                {cli.toStdString(), "--home", home.toStdString(), "validate", file.toStdString()});
        };
    };
    bench::Pair attributesPair, textPair, growthPair;
    for (int r = 0; r < rounds; ++r) {
        bench::round(attributesPair, r, validate(many), validate(sound));
        bench::round(textPair, r, validate(text), validate(sound));
        bench::round(growthPair, r, validate(many), validate(fewer));
        std::printf("round %d: 300,000 attributes %.2fx, 11 MB text %.2fx, 300,000 vs 100,000 %.2fx (wall)\n",
                    r + 1, attributesPair.wallRatios.back(), textPair.wallRatios.back(),
                    growthPair.wallRatios.back());
    }
    // The sound file passes, the hostile ones are refused (exit 1, not a crash).
    auto exits = [](const std::vector<bench::Run> &runs, int code, const char *what) {
        for (const bench::Run &run : runs)
            if (run.exitCode != code) {
                std::fprintf(stderr, "%s: exit %d, expected %d\n", what, run.exitCode, code);
                return false;
            }
        return true;
    };
    if (!exits(attributesPair.baseline, 0, "valid file") || !exits(attributesPair.subject, 1, "attributes") ||
        !exits(growthPair.baseline, 1, "attributes") || !exits(textPair.subject, 1, "text"))
        return 3;
    std::printf("\nvalid file %.1f MB, 300,000 attributes %.1f MB; median of %d rounds:\n",
                double(QFileInfo(sound).size()) / 1e6, double(QFileInfo(many).size()) / 1e6, rounds);
    std::printf("  %-52s %7.3f s wall\n", "taliron-cli validate, valid file of rows, 3.5 MB",
                attributesPair.baselineWall());
    std::printf("  %-52s %7.3f s wall\n", "taliron-cli validate, 300,000 root attributes, 3.5 MB",
                attributesPair.subjectWall());
    std::printf("  %-52s %7.3f s wall\n", "taliron-cli validate, 100,000 root attributes, 1.1 MB",
                growthPair.baselineWall());
    std::printf("  %-52s %7.3f s wall\n", "taliron-cli validate, 11 MB of text in one field",
                textPair.subjectWall());
    std::printf("\ntargets (median of the rounds' ratios):\n");
    bench::printTarget("300,000 root attributes vs a valid file of the same size", attributesPair, "1.0x",
                       1.0);
    bench::printTarget("11 MB of text in a field vs a valid file of 3.5 MB", textPair, "1.0x", 1.0);
    bench::printTarget("300,000 root attributes vs 100,000 (linear: 3.0x)", growthPair, "3.0x", 3.0);
    return 0;
}
