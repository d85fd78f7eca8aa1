// JPK_VAT(3) and JPK_V7M(3) validation and merge against their baselines,
// run by run.
//
// Generates FILES files of ROWS rows (60% sale, 40% purchase, the amount
// columns of a real register), then runs ROUNDS rounds; in each, every
// measurement runs back to back with its baseline, as child processes,
// taking turns at going first:
//   taliron-cli merge of all files   vs  xmllint --stream --noout --schema of them
//   taliron-cli validate of one file vs  a bare xmlTextReaderRead loop over it
//   taliron-cli validate of all files vs xmllint of them (for information)
//   (JPK_V7M(3)) validate of one file vs libxml2's own SAX parse with the
//   schema plugged in, and that against the reader (for information)
// and prints the median of each round's ratio (wall and cpu time) beside its
// target, then peak RSS growth from small files to these. With --gigabyte
// (or TALIRON_BENCH_GB=1; off by default, for its minutes and its disk) it
// also merges files of ten times the rows (4 x 250 MB by default) against
// xmllint and compares the merge's CPU time per MB at the two sizes
// (target: within 10 %). Then the same for FILES JPK_V7M(3) files of V7ROWS
// rows (about 100 MB in all; KSeF numbers, DI/OFF/BFK marks and FP rows as a
// register has them, a declaration in the first file): their merge rebuilds
// the declaration and checks every file beyond its schema on the way.
//
// usage: bench_xml_bench [--rows N] [--v7-rows N] [--files K] [--rounds R] [--gigabyte] [--cli PATH]
//                        [--xsd DIR] [--dir DIR] [--keep] [--no-v7]
//        bench_xml_bench --read FILE...   (the bare reader loop, run as a child)
//        bench_xml_bench --sax-schema XSD FILE...   (libxml2's SAX schema check alone, a child)
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <libxml/parser.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlschemas.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// What the bare baseline does: read every node, nothing else, with the
// options the program's reader uses.
int readOnly(int argc, char **argv) {
    // The exit code is the only result: 0 when every file was read to its end, 1 at the first one
    // that cannot be opened or parsed. passed() in the parent turns a 1 into a failed baseline.
    xmlInitParser();
    // argv[1] is the --read switch itself, so the file names start at index 2. With no names the
    // loop does not run and the child ends with 0.
    for (int i = 2; i < argc; ++i) {
        xmlTextReaderPtr r =
            xmlReaderForFile(argv[i], nullptr, XML_PARSE_NONET | XML_PARSE_BIG_LINES | XML_PARSE_COMPACT);
        if (!r)
            return 1;
        int ret;
        // xmlTextReaderRead gives 1 for each node, 0 at the end of the document and a negative
        // value on a parse error. The loop stops on either of the last two, so ret has to be kept
        // to tell them apart below.
        while ((ret = xmlTextReaderRead(r)) == 1) {
        }
        xmlFreeTextReader(r);
        if (ret != 0)
            return 1;
    }
    return 0;
}

// libxml2's own share of a validation: the file pushed to a SAX parser in
// the program's blocks with the schema plugged in, and handlers that do
// nothing. No check of the program can cost less; the validate target is
// read against it.
int saxSchemaOnly(int argc, char **argv) {
    // argv[1] is the switch, argv[2] the schema and the files follow from argv[3]; main checks
    // that at least one file is there. Returns 2 when the schema does not load, 1 when a file
    // cannot be opened or fails, 0 otherwise.
    xmlInitParser();
    xmlSchemaParserCtxtPtr pc = xmlSchemaNewParserCtxt(argv[2]);
    xmlSchemaPtr schema = pc ? xmlSchemaParse(pc) : nullptr;
    // The parser context is needed only while the schema is read; the schema lives on without it
    // and is freed once, after the last file.
    if (pc)
        xmlSchemaFreeParserCtxt(pc);
    if (!schema)
        return 2;
    int failed = 0;
    // The schema is parsed once per process and shared by all files, while the handler, the parser
    // and the validation context are made anew for each file, so no state of one file reaches the
    // next.
    for (int i = 3; i < argc; ++i) {
        xmlSAXHandler sax;
        // Handlers left null are simply not called, so the structure must be zeroed before the
        // three below are set.
        std::memset(&sax, 0, sizeof sax);
        // The magic number marks the handler as SAX2. Without it libxml2 would not use the
        // startElementNs and endElementNs members, and the schema plug accepts only a SAX2
        // handler.
        sax.initialized = XML_SAX2_MAGIC;
        sax.startElementNs = [](void *, const xmlChar *, const xmlChar *, const xmlChar *, int,
                                const xmlChar **, int, int, const xmlChar **) {};
        sax.endElementNs = [](void *, const xmlChar *, const xmlChar *, const xmlChar *) {};
        sax.characters = [](void *, const xmlChar *, int) {};
        FILE *f = std::fopen(argv[i], "rb");
        if (!f)
            return 1;
        std::vector<char> buf(1 << 16);
        // The first four bytes go to the constructor, which is enough for libxml2 to detect the
        // encoding. The rest of the file follows in blocks of up to 65536 bytes.
        size_t n = std::fread(buf.data(), 1, 4, f);
        xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&sax, nullptr, buf.data(), int(n), argv[i]);
        // The options are set before the first xmlParseChunk, so they hold for the whole content.
        xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_BIG_LINES | XML_PARSE_COMPACT);
        xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(schema);
        // The plug puts its own handler and user data in place of the parser's, checks each event
        // against the schema and passes it on to the handler above. That is why it takes the
        // addresses of both fields, and why it must be in place before any chunk is parsed.
        xmlSchemaSAXPlugPtr plug = xmlSchemaSAXPlug(v, &ctxt->sax, &ctxt->userData);
        while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0)
            xmlParseChunk(ctxt, buf.data(), int(n), 0);
        // An empty chunk with the terminate flag set tells the parser that the input is over.
        // Until then it cannot know that a file cut off in the middle of an element is an error.
        xmlParseChunk(ctxt, buf.data(), 0, 1);
        // Well-formedness and validity are separate answers, and a file must have both.
        // xmlSchemaIsValid may also return a negative value on an internal error, so only 1 counts
        // as valid. A failing file does not stop the loop.
        failed += !(ctxt->wellFormed && xmlSchemaIsValid(v) == 1);
        // Unplugging gives the parser its own handler back. It must come before both contexts are
        // freed, because the plug still refers to the validation context and the parser would
        // otherwise try to free a handler that belongs to the plug.
        xmlSchemaSAXUnplug(plug);
        xmlSchemaFreeValidCtxt(v);
        xmlFreeParserCtxt(ctxt);
        std::fclose(f);
    }
    xmlSchemaFree(schema);
    return failed ? 1 : 0;
}

// Writes one JPK_VAT(3) file: header, sale rows with their control block, then purchase rows with
// theirs. The seed goes into the amounts and into NazwaSystemu, so file 2 of a set says "Generator
// 2". Returns false when the file cannot be opened or when closing it fails.
bool generate(const QString &path, int sale, int purchase, int seed) {
    FILE *f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        return false;
    std::string s;
    // The buffer holds 2 MiB while spill() empties it once it passes 1 MiB, so a row that takes it
    // over the limit still fits without a reallocation.
    s.reserve(1 << 21);
    // snprintf cuts off whatever does not fit, so a header that grows past 1023 characters needs a
    // larger buffer here; otherwise the file would lose the end of Podmiot1 and no longer be
    // well-formed.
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
    // Called after each row, it writes the text out once more than 1 MiB has gathered. Memory
    // stays about the same for a thousand rows and for a million, and the disk sees few large
    // writes.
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
    // The control block is written only when there are sale rows, and its count must equal the
    // number of rows above. The tax total is a fixed 0.00, not the sum of the rows. The purchase
    // block below follows the same rules.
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
    // Writes what is left since the last spill(), at the least the closing tag.
    std::fwrite(s.data(), 1, s.size(), f);
    return std::fclose(f) == 0;
}

// The V7M(3) fields of a row from the JPK_VAT(3) patterns: the same
// weights, the columns of the later form (a reverse-charge pair, the
// corrections of deductible tax, K_46 at zero or less).
std::vector<bench::Field> v7Amounts(const std::vector<bench::Field> &vat3, bool sale) {
    // Each field is kept with its new column number, so that the sort below compares numbers and
    // not names.
    std::vector<std::pair<int, bench::Field>> r;
    for (const bench::Field &f : vat3) {
        // Skips the two characters of "K_", so "K_36" gives 36. A name of another form would give
        // a wrong number or 0, and 0 is dropped by the range check below in the sale case.
        const int n = std::atoi(f.name + 2);
        int to = n;
        std::string value = f.value;
        if (sale) {
            // On the sale side columns up to 30 keep their number, 31, 34 and 35 have no
            // counterpart and are dropped, 32 and 33 move to 31 and 32, and from 36 on three is
            // taken off, so 36 becomes 33 and 39 becomes 36.
            if (n == 31 || n == 34 || n == 35)
                continue;
            if (n == 32 || n == 33)
                to = n - 1;
            else if (n >= 36)
                to = n - 3; // K_33 ... K_36
        } else {
            // On the purchase side every column moves down by three: 43 becomes 40 and 49 becomes
            // 46. For 46 a minus is put before the text, so "12.30" becomes "-12.30"; the value
            // must therefore come without a sign of its own.
            to = n - 3; // K_40 ... K_47
            if (to == 46)
                value = "-" + value;
        }
        // The index is the column number less 10: column 33 takes names[23], which is "K_33". The
        // table is static, so a name taken from it stays valid in the returned fields after this
        // call ends.
        static const char *const names[] = {"K_10", "K_11", "K_12", "K_13", "K_14", "K_15", "K_16", "K_17",
                                            "K_18", "K_19", "K_20", "K_21", "K_22", "K_23", "K_24", "K_25",
                                            "K_26", "K_27", "K_28", "K_29", "K_30", "K_31", "K_32", "K_33",
                                            "K_34", "K_35", "K_36", "K_37", "K_38", "K_39", "K_40", "K_41",
                                            "K_42", "K_43", "K_44", "K_45", "K_46", "K_47"};
        // Keeps the index inside the 38 names of the table; a column outside 10 to 47 is left out
        // of the row.
        if (to < 10 || to > 47)
            continue;
        r.emplace_back(to, bench::Field{names[to - 10], value});
    }
    // Puts the fields in rising column order whatever order they came in. Should two fields land
    // on the same column, they keep their order relative to each other.
    std::stable_sort(r.begin(), r.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<bench::Field> out;
    for (auto &[n, f] : r)
        out.push_back(f);
    return out;
}

// Writes one JPK_V7M(3) file. Unlike generate(), it writes both control blocks even when a side
// has no rows, with a count of 0. The caller asks for a declaration in the first file only.
// Returns false when the file cannot be opened or when closing it fails.
bool generateV7(const QString &path, int sale, int purchase, int seed, bool declaration) {
    FILE *f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        return false;
    std::string s;
    s.reserve(1 << 21);
    s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<JPK xmlns=\"http://crd.gov.pl/wzor/2025/12/19/14090/\" "
         "xmlns:etd=\"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2022/09/13/eD/DefinicjeTypy/\">\n"
         "  <Naglowek>\n"
         "    <KodFormularza kodSystemowy=\"JPK_V7M (3)\" wersjaSchemy=\"1-0E\">JPK_VAT</KodFormularza>\n"
         "    <WariantFormularza>3</WariantFormularza>\n"
         "    <DataWytworzeniaJPK>2026-03-05T10:00:00Z</DataWytworzeniaJPK>\n"
         "    <NazwaSystemu>Generator " +
         std::to_string(seed) +
         "</NazwaSystemu>\n"
         "    <CelZlozenia poz=\"P_7\">1</CelZlozenia>\n    <KodUrzedu>1471</KodUrzedu>\n"
         "    <Rok>2026</Rok>\n    <Miesiac>2</Miesiac>\n  </Naglowek>\n"
         "  <Podmiot1 rola=\"Podatnik\">\n    <OsobaNiefizyczna>\n      <NIP>5261040828</NIP>\n"
         "      <PelnaNazwa>Firma Testowa Sp. z o.o.</PelnaNazwa>\n      <Email>biuro@example.pl</Email>\n"
         "    </OsobaNiefizyczna>\n  </Podmiot1>\n";
    // The declaration carries zeros in P_38, P_39 and P_51, not sums of the rows that follow.
    if (declaration)
        s += "  <Deklaracja>\n    <Naglowek>\n      <KodFormularzaDekl kodSystemowy=\"VAT-7 (23)\" "
             "kodPodatku=\"VAT\" "
             "rodzajZobowiazania=\"Z\" wersjaSchemy=\"1-0E\">VAT-7</KodFormularzaDekl>\n"
             "      <WariantFormularzaDekl>23</WariantFormularzaDekl>\n    </Naglowek>\n"
             "    <PozycjeSzczegolowe>\n      <P_38>0</P_38>\n      <P_39>0</P_39>\n      <P_51>0</P_51>\n"
             "    </PozycjeSzczegolowe>\n    <Pouczenia>1</Pouczenia>\n  </Deklaracja>\n";
    s += "  <Ewidencja>\n";
    // Spreads the small file numbers apart: seeds 1 and 2 become 7919 and 15838. The product is
    // unsigned, so a large seed wraps around and does not overflow.
    bench::Amounts amounts{unsigned(seed) * 7919u};
    auto spill = [&]() {
        if (s.size() > (1 << 20)) {
            std::fwrite(s.data(), 1, s.size(), f);
            s.clear();
        }
    };
    // Writes one child element of a row. Only the value is escaped; the name goes in as it is, so
    // it must be a valid element name.
    auto field = [&](const char *name, const std::string &value) {
        s += "      <";
        s += name;
        s += '>';
        s += bench::xmlEscaped(value);
        s += "</";
        s += name;
        s += ">\n";
    };
    char buf[96];
    for (const bool isSale : {true, false}) {
        const int n = isSale ? sale : purchase;
        for (int i = 1; i <= n; ++i) {
            // One draw decides everything in the row but its amounts: the party number, the KSeF
            // number, the mark and the document type are all cut from r, so they are not
            // independent of each other.
            const unsigned r = amounts.next();
            const bench::RowText t = bench::rowText(i, isSale, r);
            s += isSale ? "    <SprzedazWiersz>\n" : "    <ZakupWiersz>\n";
            field(isSale ? "LpSprzedazy" : "LpZakupu", std::to_string(i));
            // Makes a ten-digit number of 77 and eight digits with leading zeros. For r = 19088743
            // it is 7719088743, and for r = 1234 it is 7700001234.
            std::snprintf(buf, sizeof buf, "77%08u", r % 100000000u);
            // This must be a copy and not a pointer into buf: for a purchase the KSeF number below
            // is written into the same buffer and reads party while doing so.
            const std::string party = isSale ? t.nr : buf;
            field(isSale ? "NrKontrahenta" : "NrDostawcy", party);
            field(isSale ? "NazwaKontrahenta" : "NazwaDostawcy", t.name);
            field(isSale ? "DowodSprzedazy" : "DowodZakupu", t.proof);
            std::string issued = t.issued;
            // Replaces the year and month and keeps the day, so a date such as 2018-02-14 becomes
            // 2026-02-14. This keeps the rows inside the period that the header states, February
            // 2026.
            issued.replace(0, 7, "2026-02");
            field(isSale ? "DataWystawienia" : "DataZakupu", issued);
            // A value from 0 to 99 that gives each row exactly one of four elements: 0 to 79 a
            // KSeF number, 80 to 89 BFK, 90 to 96 DI and 97 to 99 OFF.
            const unsigned mark = (r >> 12) % 100;
            if (mark < 80) {
                // The number starts with the seller: the file's own NIP for a sale, the supplier's
                // for a purchase. For r = 0x1234567 the mark is 0x1234 % 100 = 60, so a sale row
                // gets 5261040828-20260215-234567-2468AC-67. That is 36 characters, well within
                // buf.
                std::snprintf(buf, sizeof buf, "%s-%s-%06X-%06X-%02X", isSale ? "5261040828" : party.c_str(),
                              "20260215", r & 0xFFFFFF, (r >> 3) & 0xFFFFFF, r & 0xFF);
                field("NrKSeF", buf);
            } else {
                field(mark < 90 ? "BFK" : mark < 97 ? "DI" : "OFF", "1");
            }
            // About one sale row in fifty is marked FP. The test uses the bits of r from 20 up;
            // purchase rows do not get the element.
            if (isSale && (r >> 20) % 50 == 0)
                field("TypDokumentu", "FP");
            // The amounts come in the columns of JPK_VAT(3) and are renumbered on the way. They
            // are drawn after r, so the order of the two calls is part of what a seed produces.
            for (const bench::Field &a : v7Amounts(isSale ? amounts.sale() : amounts.purchase(), isSale))
                field(a.name, a.value);
            s += isSale ? "    </SprzedazWiersz>\n" : "    </ZakupWiersz>\n";
            spill();
        }
        // The control totals a producer states are not checked here: the
        // merge recomputes its own and says where a file's differ.
        if (isSale)
            s += "    <SprzedazCtrl>\n      <LiczbaWierszySprzedazy>" + std::to_string(sale) +
                 "</LiczbaWierszySprzedazy>\n      <PodatekNalezny>0.00</PodatekNalezny>\n    "
                 "</SprzedazCtrl>\n";
        else
            s += "    <ZakupCtrl>\n      <LiczbaWierszyZakupow>" + std::to_string(purchase) +
                 "</LiczbaWierszyZakupow>\n      <PodatekNaliczony>0.00</PodatekNaliczony>\n    "
                 "</ZakupCtrl>\n";
    }
    s += "  </Ewidencja>\n</JPK>\n";
    std::fwrite(s.data(), 1, s.size(), f);
    return std::fclose(f) == 0;
}

// Looks in the given folder first and then in the source tree, and takes the first that holds a
// JPK_VAT(3) schema. A given folder without one is passed over. The result ends in a slash,
// because main appends file names to it directly; it is empty when no folder fits.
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

// Takes the arguments by value and extends that copy, so the caller's list stays as it was. The
// files come last, after all options.
std::vector<std::string> with(std::vector<std::string> args, const QStringList &files) {
    for (const QString &f : files)
        args.push_back(f.toStdString());
    return args;
}

// Where taliron-cli's output goes (.out, .err), to be shown when a run fails.
QString outputFiles;

// Tells whether a run ended with exit code 0 and, if not, prints what is known of it. The two
// output files are filled by validate and merge only; the xmllint and reader runs are not given
// them.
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

// Exit codes: 0 when the bench ran through, 1 when a measured run failed, 2 for wrong usage or no
// JPK_VAT(3) schema, 3 when an input file or the catalog cannot be written. A missed target is
// only printed and does not change the code.
int main(int argc, char **argv) {
    // The two child modes are handled before the QCoreApplication is made, so the baselines this
    // program runs on itself do not pay for Qt's start.
    if (argc > 1 && std::strcmp(argv[1], "--read") == 0)
        return readOnly(argc, argv);
    // Needs a schema and at least one file. With fewer arguments it falls through to the option
    // loop below, which does not know the switch and prints the usage.
    if (argc > 3 && std::strcmp(argv[1], "--sax-schema") == 0)
        return saxSchemaOnly(argc, argv);
    QCoreApplication app(argc, argv);
    // The environment gives the defaults and the command line, read afterwards, overrides them.
    // The number of files has no variable of its own.
    int rows = bench::envSize("TALIRON_BENCH_ROWS", 60000),
        v7rows = bench::envSize("TALIRON_BENCH_V7_ROWS", 62000), files = 4,
        rounds = bench::envSize("TALIRON_BENCH_ROUNDS", 5);
    QString xsdGiven, dirGiven, cli = QCoreApplication::applicationDirPath() + QStringLiteral("/taliron-cli");
    bool keep = false, v7 = true, gigabyte = bench::envSize("TALIRON_BENCH_GB", 0) > 0;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        // An option that needs a value but stands last matches no branch and ends in the usage
        // message. A value that is not a number becomes 0 through toInt; for --rounds it is then
        // raised to 1, since the medians need at least one round.
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--rows") && hasValue)
            rows = args[++i].toInt();
        else if (a == QLatin1String("--v7-rows") && hasValue)
            v7rows = args[++i].toInt();
        else if (a == QLatin1String("--no-v7"))
            v7 = false;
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
            std::fprintf(stderr, "usage: bench_xml_bench [--rows N] [--v7-rows N] [--files K] [--rounds R] "
                                 "[--gigabyte] [--cli PATH] [--xsd DIR] [--dir DIR] [--keep] [--no-v7]\n");
            return 2;
        }
    }
    const QString xsd = findSchemaFolder(xsdGiven);
    if (xsd.isEmpty()) {
        std::fprintf(stderr, "no JPK_VAT(3) schema: give --xsd DIR\n");
        return 2;
    }
    // The Xs are replaced by a unique name, so two benches can run side by side, also within the
    // same --dir.
    QTemporaryDir tmp(dirGiven.isEmpty() ? QDir::tempPath() + QStringLiteral("/xml_bench-XXXXXX")
                                         : dirGiven + QStringLiteral("/xml_bench-XXXXXX"));
    // Everything below is written inside this folder, so its destructor cleans up on each return
    // from main, the failing ones included, unless --keep was given.
    tmp.setAutoRemove(!keep);
    const QString home = tmp.path() + QLatin1Char('/');
    QDir().mkpath(home + QStringLiteral("xsd"));
    QString schema, schemaV7;
    // All schemas are copied, since the two main ones import others. If several files match a
    // form, the last in the listing is used. An empty schemaV7 is allowed and skips the second
    // part.
    for (const QString &f : QDir(xsd).entryList({QStringLiteral("*.xsd")}, QDir::Files)) {
        QFile::copy(xsd + f, home + QStringLiteral("xsd/") + f);
        if (f.startsWith(QLatin1String("Schemat_JPK_VAT(3)")))
            schema = home + QStringLiteral("xsd/") + f;
        if (f.startsWith(QLatin1String("Schemat_JPK_V7M(3)")))
            schemaV7 = home + QStringLiteral("xsd/") + f;
    }
    // xmllint finds the imported schemas through a catalog; the program
    // through its own loader.
    const QString catalog = home + QStringLiteral("catalog.xml");
    {
        // The braces around this block matter: the file is flushed and closed at their end, before
        // the first child process reads it.
        QFile cat(catalog);
        if (!cat.open(QIODevice::WriteOnly))
            return 3;
        const QString local = QStringLiteral("file://") + home + QStringLiteral("xsd/");
        cat.write("<catalog xmlns=\"urn:oasis:names:tc:entity:xmlns:xml:catalog\">\n");
        // Each prefix is replaced by the local folder and the rest of the address, the file name,
        // is kept. Both kinds of entry are written, so a lookup by URI and one by system
        // identifier find the same file. xmllint runs with --nonet, so a schema importing from
        // another prefix needs a further line here.
        for (const char *prefix :
             {"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/01/25/eD/DefinicjeTypy/",
              "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2013/05/23/eD/KodyCECHKRAJOW/",
              "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2022/09/13/eD/DefinicjeTypy/",
              "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2023/09/06/eD/KodyKrajow/",
              "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2022/01/05/eD/KodyUrzedowSkarbowych/"})
            cat.write(QStringLiteral("  <rewriteURI uriStartString=\"%1\" rewritePrefix=\"%2\"/>\n"
                                     "  <rewriteSystem systemIdStartString=\"%1\" rewritePrefix=\"%2\"/>\n")
                          .arg(QLatin1String(prefix), local)
                          .toUtf8());
        cat.write("</catalog>\n");
    }

    // Generates the files of one set and returns their paths, or an empty list as soon as one
    // cannot be written. The purchase count is the remainder, so no row is lost to rounding: 7
    // rows give 4 sales and 3 purchases. The seed is the file's number, the same in every set.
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
    // The small set has as many files as the large one and differs only in its rows, so that the
    // difference in peak memory can be put down to them.
    const QStringList small = makeSet(QStringLiteral("small"), 1000);
    const QStringList big = makeSet(QStringLiteral("big"), rows);
    if (small.isEmpty() || big.isEmpty()) {
        std::fprintf(stderr, "cannot write the input files\n");
        return 3;
    }
    // Summed now, because with --gigabyte these files are deleted before the results are printed.
    qint64 bytes = 0;
    for (const QString &f : big)
        bytes += QFileInfo(f).size();

    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    // Handed to the children that load a schema through libxml2, xmllint and --sax-schema. The
    // reader needs none, as it loads no schema.
    const std::vector<std::string> catalogEnv = {"XML_CATALOG_FILES=" + catalog.toStdString()};
    auto xmllintWith = [&](const QString &xsdFile, const QStringList &set) {
        return bench::run(
            with({"xmllint", "--stream", "--noout", "--nonet", "--schema", xsdFile.toStdString()}, set),
            catalogEnv);
    };
    auto xmllint = [&](const QStringList &set) { return xmllintWith(schema, set); };
    outputFiles = home + QStringLiteral("taliron-cli");
    const std::string out = QString(outputFiles + QStringLiteral(".out")).toStdString();
    const std::string err = QString(outputFiles + QStringLiteral(".err")).toStdString();
    auto validate = [&](const QStringList &set) {
        return bench::run(with({cli.toStdString(), "--home", home.toStdString(), "validate"}, set), {}, out,
                          err);
    };
    // The old target is removed first, so each round's merge starts without one, and the size
    // printed at the end is that of a file the last run wrote.
    auto merge = [&](const QStringList &set, const QString &target) {
        QFile::remove(target);
        return bench::run(
            with({cli.toStdString(), "--home", home.toStdString(), "merge", "-o", target.toStdString()}, set),
            {}, out, err);
    };
    auto reader = [&](const QStringList &set) { return bench::run(with({self, "--read"}, set)); };
    auto saxSchema = [&](const QString &xsdFile, const QStringList &set) {
        return bench::run(with({self, "--sax-schema", xsdFile.toStdString()}, set), catalogEnv);
    };

    // Peak memory on small files first: the growth is what the rows add.
    const bench::Run smallMerge = merge(small, home + QStringLiteral("small-merged.xml"));
    const bench::Run smallValidate = validate(small);
    if (!passed("merge of the small files", smallMerge) ||
        !passed("validate of the small files", smallValidate))
        return 1;

    // In each pair the first function given to bench::round is the subject and the second the
    // baseline; the ratios and the printed tables rely on that order.
    bench::Pair mergePair, validatePair, validateAllPair;
    constexpr int kShortPairs = 3;
    // The first file stands for the single-file runs. It has the same number of rows as the
    // others.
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
        // back() is the latest pair, so for validate the line shows the last of the round's three
        // pairs, not their median.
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
    // From here on the files in big are gone. What is printed later needs only their summed size
    // and the merged file, which stays.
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
        // The large set and its merge are deleted before the JPK_V7M(3) files are generated, so
        // the two do not take up the disk together.
        for (const QString &f : giga)
            QFile::remove(f);
        QFile::remove(gigaMerged);
    }

    const double mb = double(bytes) / 1048576.0;
    // The split repeats the formula in makeSet and must change with it. The default 60000 rows
    // give 36000 sales and 24000 purchases.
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
    // The limit is given twice, as text for the reader and as a number, and the two must be
    // changed together.
    bench::printTarget("merge of all files vs xmllint --stream --schema of them", mergePair, "1.0x", 1.0,
                       true);
    bench::printTarget("validate of one file vs a bare xmlTextReaderRead loop", validatePair, "1.7x", 1.7);
    // With the default five rounds this is 15 pairs, three for each round.
    std::printf("  %-58s (median of %d pairs)\n", "", int(validatePair.wallRatios.size()));
    std::printf("  %-58s %6.2fx wall %6.2fx cpu   (for information)\n",
                "validate of all files vs xmllint of them", validateAllPair.wallRatio(),
                validateAllPair.cpuRatio());
    // The peak on the large files less the peak on the small ones. The sign is printed because the
    // difference can come out negative.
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
        // CPU seconds over megabytes, times 1000 for milliseconds. With 2 s for 400 MB and 21 s
        // for 4000 MB this gives 5.00 and 5.25 ms, a growth of 5 %. The test takes the absolute
        // value, so a merge that gets more than 10 % cheaper per MB also counts as not met.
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

    if (!v7)
        return 0;
    // A missing JPK_V7M(3) schema only leaves this part out and still ends with 0, while a missing
    // JPK_VAT(3) schema stops the bench at the start.
    if (schemaV7.isEmpty()) {
        std::fprintf(stderr, "no JPK_V7M(3) schema in %s: the JPK_V7 part is left out\n", qPrintable(xsd));
        return 0;
    }

    // JPK_V7M(3): the declaration rebuilt, every file checked beyond its schema.
    std::printf("\ngenerating %d JPK_V7M(3) files of %d rows...\n", files, v7rows);
    std::fflush(stdout);
    QStringList v7set;
    qint64 v7bytes = 0;
    for (int i = 0; i < files; ++i) {
        const QString p = home + QStringLiteral("v7-%1.xml").arg(i + 1);
        // The same 60/40 split as in makeSet, with the purchases again as the remainder. Only the
        // file with i == 0 gets the declaration.
        if (!generateV7(p, v7rows * 3 / 5, v7rows - v7rows * 3 / 5, i + 1, i == 0))
            return 3;
        v7set << p;
        v7bytes += QFileInfo(p).size();
    }
    const QString v7merged = home + QStringLiteral("v7-merged.xml");
    // The SAX schema check stands on both sides: it is the baseline of v7Floor, where the program
    // is measured against it, and the subject of v7FloorToReader, where it is itself measured
    // against the bare reader.
    bench::Pair v7Merge, v7Validate, v7ValidateAll, v7Floor, v7FloorToReader;
    const QStringList v7one{v7set.first()};
    for (int r = 0; r < rounds; ++r) {
        bench::round(
            v7Merge, r, [&] { return merge(v7set, v7merged); }, [&] { return xmllintWith(schemaV7, v7set); });
        // The index runs on across rounds, 0, 1, 2 and then 3, 4, 5, so the turns at going first
        // carry on from one round to the next. With r alone all three pairs of a round would have
        // the same order.
        for (int k = 0; k < kShortPairs; ++k)
            bench::round(
                v7Validate, r * kShortPairs + k, [&] { return validate(v7one); },
                [&] { return reader(v7one); });
        bench::round(
            v7ValidateAll, r, [&] { return validate(v7set); }, [&] { return xmllintWith(schemaV7, v7set); });
        bench::round(
            v7Floor, r, [&] { return validate(v7one); }, [&] { return saxSchema(schemaV7, v7one); });
        bench::round(
            v7FloorToReader, r, [&] { return saxSchema(schemaV7, v7one); }, [&] { return reader(v7one); });
        for (const bench::Pair *p : {&v7Merge, &v7Validate, &v7ValidateAll, &v7Floor, &v7FloorToReader})
            if (!passed("a JPK_V7 run", p->subject.back()) ||
                !passed("a JPK_V7 baseline run", p->baseline.back()))
                return 1;
        std::printf("round %d: merge %.2fx, validate %.2fx, validate all %.2fx (wall)\n", r + 1,
                    v7Merge.wallRatios.back(), v7Validate.wallRatios.back(), v7ValidateAll.wallRatios.back());
        std::fflush(stdout);
    }
    const double v7mb = double(v7bytes) / 1048576.0;
    std::printf("\nJPK_V7M(3): %d files x %d rows (%d sale, %d purchase), %.1f MB; median of %d rounds\n",
                files, v7rows, v7rows * 3 / 5, v7rows - v7rows * 3 / 5, v7mb, rounds);
    std::printf("  %-44s %7.2f s wall %7.2f s cpu\n", "xmllint --stream --noout --schema, all files",
                v7Merge.baselineWall(), v7Merge.baselineCpu());
    std::printf("  %-44s %7.2f s wall %7.2f s cpu  %6.1f MB/s\n", "taliron-cli merge, all files",
                v7Merge.subjectWall(), v7Merge.subjectCpu(), v7mb / v7Merge.subjectWall());
    std::printf("  %-44s %7.2f s wall %7.2f s cpu\n", "bare xmlTextReaderRead loop, one file",
                v7Validate.baselineWall(), v7Validate.baselineCpu());
    std::printf("  %-44s %7.2f s wall %7.2f s cpu\n", "taliron-cli validate, one file",
                v7Validate.subjectWall(), v7Validate.subjectCpu());
    // Taken from the baseline side of v7Floor; the same child also ran as the subject of
    // v7FloorToReader, whose times are used only for the ratio below.
    std::printf("  %-44s %7.2f s wall %7.2f s cpu\n", "libxml2's SAX parse + schema check, one file",
                v7Floor.baselineWall(), v7Floor.baselineCpu());
    std::printf("\ntargets (median of the rounds' ratios):\n");
    bench::printTarget("merge of all files vs xmllint --stream --schema of them", v7Merge, "1.0x", 1.0, true);
    bench::printTarget("validate of one file vs a bare xmlTextReaderRead loop", v7Validate, "1.7x", 1.7);
    std::printf("  %-58s %6.2fx wall %6.2fx cpu   (for information)\n",
                "validate of all files vs xmllint of them", v7ValidateAll.wallRatio(),
                v7ValidateAll.cpuRatio());
    // Where the validate target stands: the schema check alone against the
    // reader, and what the program adds to it.
    std::printf("  %-58s %6.2fx wall %6.2fx cpu   (for information)\n",
                "libxml2's own SAX schema check vs the bare reader loop", v7FloorToReader.wallRatio(),
                v7FloorToReader.cpuRatio());
    std::printf("  %-58s %6.2fx wall %6.2fx cpu   (for information)\n",
                "validate of one file vs libxml2's own SAX schema check", v7Floor.wallRatio(),
                v7Floor.cpuRatio());
    std::printf("  merged file: %.1f MB\n", double(QFileInfo(v7merged).size()) / 1048576.0);
    return 0;
}
