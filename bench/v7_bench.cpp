// Storing a JPK_V7M(3) document against storing a JPK_VAT(3) document of
// the same rows, and opening the register window's rows of a large one.
//
// Generates both files of ROWS rows (60% sale, 40% purchase, the same
// texts and amounts; the JPK_V7 rows carry a KSeF number or mark and GTU
// marks), stores each with taliron-cli on a fresh database, ROUNDS rounds
// taking turns at going first, and prints rows per second and the median
// ratio V7 / VAT (target: <= 1.1x). Then stores a JPK_V7 document of
// LIST_ROWS sale rows and opens its sale register window (offscreen
// unless QT_QPA_PLATFORM says otherwise) until its first row shows: time
// and the process's peak memory (targets: under a second, under 200 MB),
// then times a jump to the last row, three sorts (how long the window's
// thread is held, against the same sort on it) and a filter, and reads
// every column of every row through Qt's driver, as the window once held
// them, for the ratio.
//
// usage: bench_v7_bench [--rows N] [--list-rows N] [--rounds R] [--cli PATH]
#include "BenchSupport.h"

#include "documents/DocumentQueries.h"
#include "documents/MemTable.h"
#include "documents/RegisterModel.h"
#include "documents_ui/ShowSaleList.h"
#include "documents_ui/filtrListDoc.h"
#include "shell/PathInit.h"
#include "store/FbEnvironment.h"
#include "store/dmJPK.h"
#include "widgets/VantelDBGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

namespace {

std::string amount(unsigned r) {
    const unsigned grosze = 1000 + r % 9000000;
    return std::to_string(grosze / 100) + "." + (grosze % 100 < 10 ? "0" : "") + std::to_string(grosze % 100);
}

// The two files: the same rows, as each form lays them out.
bool writeFile(const QString &path, int rows, int saleRows, bool v7) {
    FILE *x = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!x)
        return false;
    std::string s;
    if (v7)
        s +=
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<JPK "
            "xmlns=\"http://crd.gov.pl/wzor/2025/12/19/14090/\" "
            "xmlns:etd=\"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2022/09/13/eD/DefinicjeTypy/\">\r\n"
            "\t<Naglowek>\r\n\t\t<KodFormularza kodSystemowy=\"JPK_V7M (3)\" "
            "wersjaSchemy=\"1-0E\">JPK_VAT</KodFormularza>\r\n\t\t<WariantFormularza>3</"
            "WariantFormularza>\r\n"
            "\t\t<DataWytworzeniaJPK>2026-03-05T10:00:00Z</DataWytworzeniaJPK>\r\n\t\t<NazwaSystemu>Taliron</"
            "NazwaSystemu>\r\n\t\t<CelZlozenia "
            "poz=\"P_7\">1</CelZlozenia>\r\n\t\t<KodUrzedu>1471</KodUrzedu>\r\n"
            "\t\t<Rok>2026</Rok>\r\n\t\t<Miesiac>2</Miesiac>\r\n\t</Naglowek>\r\n\t<Podmiot1 "
            "rola=\"Podatnik\">\r\n"
            "\t\t<OsobaNiefizyczna>\r\n\t\t\t<NIP>5261040828</NIP>\r\n\t\t\t<PelnaNazwa>Firma Testowa Sp. z "
            "o.o.</PelnaNazwa>\r\n\t\t\t<Email>biuro@example.pl</Email>\r\n\t\t</OsobaNiefizyczna>\r\n"
            "\t</Podmiot1>\r\n\t<Ewidencja>\r\n";
    else
        s += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<JPK "
             "xmlns=\"http://jpk.mf.gov.pl/wzor/2017/11/13/1113/\">\r\n"
             "\t<Naglowek>\r\n\t\t<KodFormularza wersjaSchemy=\"1-1\" kodSystemowy=\"JPK_VAT "
             "(3)\">JPK_VAT</KodFormularza>\r\n\t\t<WariantFormularza>3</WariantFormularza>\r\n"
             "\t\t<CelZlozenia>0</CelZlozenia>\r\n\t\t<DataWytworzeniaJPK>2018-03-05T10:00:00Z</"
             "DataWytworzeniaJPK>\r\n"
             "\t\t<DataOd>2018-02-01</DataOd>\r\n\t\t<DataDo>2018-02-28</DataDo>\r\n"
             "\t\t<NazwaSystemu>Taliron</NazwaSystemu>\r\n\t</Naglowek>\r\n"
             "\t<Podmiot1>\r\n\t\t<NIP>5261040828</NIP>\r\n\t\t<PelnaNazwa>Firma Testowa Sp. z "
             "o.o.</PelnaNazwa>\r\n"
             "\t</Podmiot1>\r\n";
    const char *in = v7 ? "\t\t" : "\t";
    const char *in2 = v7 ? "\t\t\t" : "\t\t";
    auto field = [&](const char *name, const std::string &value) {
        s += in2;
        s += '<';
        s += name;
        s += '>';
        s += bench::xmlEscaped(value);
        s += "</";
        s += name;
        s += ">\r\n";
    };
    unsigned r = 7;
    for (int i = 0; i < rows; ++i) {
        const bool sale = i < saleRows;
        const int lp = sale ? i + 1 : i - saleRows + 1;
        const bench::RowText t = bench::rowText(lp, sale, r);
        r = r * 1103515245u + 12345u;
        s += in;
        s += sale ? "<SprzedazWiersz>\r\n" : "<ZakupWiersz>\r\n";
        field(sale ? "LpSprzedazy" : "LpZakupu", std::to_string(lp));
        field(sale ? "NrKontrahenta" : "NrDostawcy", t.nr);
        field(sale ? "NazwaKontrahenta" : "NazwaDostawcy", t.name);
        if (!v7)
            field(sale ? "AdresKontrahenta" : "AdresDostawcy", t.address);
        field(sale ? "DowodSprzedazy" : "DowodZakupu", t.proof);
        field(sale ? "DataWystawienia" : "DataZakupu", v7 ? "2026-02-15" : t.issued);
        if (v7) {
            if (i % 10 == 0)
                field("DI", "1");
            else
                field("NrKSeF", "5261040828-20260215-0A1B2C3D4E5F-9A");
            if (sale && i % 4 == 0)
                field("GTU_06", "1");
        }
        if (sale) {
            if (i % 5 == 0) {
                field("K_17", amount(r / 7));
                field("K_18", amount(r / 11));
            }
            field("K_19", amount(r));
            field("K_20", amount(r / 3));
        } else {
            field(v7 ? "K_42" : "K_45", amount(r));
            field(v7 ? "K_43" : "K_46", amount(r / 3));
        }
        s += in;
        s += sale ? "</SprzedazWiersz>\r\n" : "</ZakupWiersz>\r\n";
        if (v7 && i == saleRows - 1)
            s += "\t\t<SprzedazCtrl>\r\n\t\t\t<LiczbaWierszySprzedazy>" + std::to_string(saleRows) +
                 "</LiczbaWierszySprzedazy>\r\n\t\t\t<PodatekNalezny>0.00</PodatekNalezny>\r\n\t\t</"
                 "SprzedazCtrl>\r\n";
        if (s.size() > (1 << 20)) {
            std::fwrite(s.data(), 1, s.size(), x);
            s.clear();
        }
    }
    if (v7) {
        if (saleRows == rows)
            s += "\t\t<ZakupCtrl>\r\n\t\t\t<LiczbaWierszyZakupow>0</LiczbaWierszyZakupow>\r\n"
                 "\t\t\t<PodatekNaliczony>0.00</PodatekNaliczony>\r\n\t\t</ZakupCtrl>\r\n";
        else
            s += "\t\t<ZakupCtrl>\r\n\t\t\t<LiczbaWierszyZakupow>" + std::to_string(rows - saleRows) +
                 "</LiczbaWierszyZakupow>\r\n\t\t\t<PodatekNaliczony>0.00</PodatekNaliczony>\r\n\t\t</"
                 "ZakupCtrl>\r\n";
        s += "\t</Ewidencja>\r\n";
    }
    s += "</JPK>\r\n";
    std::fwrite(s.data(), 1, s.size(), x);
    return std::fclose(x) == 0;
}

bool copyFresh(const QString &from, const QString &to) {
    QFile::remove(to);
    return QFile::copy(from, to) &&
           QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The process's peak is counted again from now.
void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

double peakMb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

double rssMb() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int rows = bench::envSize("TALIRON_BENCH_ROWS", 1000000);
    int listRows = 500000;
    int rounds = bench::envSize("TALIRON_BENCH_ROUNDS", 3);
    QString cli = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/taliron-cli");
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == QLatin1String("--rows") && hasValue)
            rows = args[++i].toInt();
        else if (args[i] == QLatin1String("--list-rows") && hasValue)
            listRows = args[++i].toInt();
        else if (args[i] == QLatin1String("--rounds") && hasValue)
            rounds = args[++i].toInt();
        else if (args[i] == QLatin1String("--cli") && hasValue)
            cli = args[++i];
    }
    QTemporaryDir work;
    work.setAutoRemove(qEnvironmentVariableIsEmpty("TALIRON_BENCH_KEEP"));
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
    auto taliron = [&](std::vector<std::string> a) {
        a.insert(a.begin(), {cli.toStdString(), "--home", home.toStdString()});
        return bench::run(a);
    };
    if (taliron({"initdb"}).exitCode != 0 || taliron({"db-check"}).exitCode != 0) {
        std::fprintf(stderr, "cannot create the database\n");
        return 3;
    }
    const QString db = home + QStringLiteral("TALIRON.GDB"), templ = dir + QStringLiteral("template.gdb");
    QFile::copy(db, templ);

    const int saleRows = rows * 3 / 5;
    const QString vat = dir + QStringLiteral("vat.xml"), v7 = dir + QStringLiteral("v7.xml");
    if (!writeFile(vat, rows, saleRows, false) || !writeFile(v7, rows, saleRows, true))
        return 3;
    std::printf("v7_bench: %d rows (%d sale), %d rounds, in %s\n", rows, saleRows, rounds, qPrintable(dir));
    copyFresh(templ, db);
    if (taliron({"store", v7.toStdString()}).exitCode != 0 ||
        taliron({"store", vat.toStdString()}).exitCode != 0) {
        std::fprintf(stderr, "cannot store the generated files\n");
        return 3;
    }
    bench::Pair store;
    for (int round = 0; round < rounds; ++round)
        bench::round(
            store, round,
            [&] {
                copyFresh(templ, db);
                return taliron({"store", v7.toStdString()});
            },
            [&] {
                copyFresh(templ, db);
                return taliron({"store", vat.toStdString()});
            });
    const double v7Wall = store.subjectWall(), vatWall = store.baselineWall();
    std::printf("store: JPK_V7M(3) %.0f rows/s, JPK_VAT(3) %.0f rows/s\n", rows / v7Wall, rows / vatWall);
    bench::printTarget("store JPK_V7 / JPK_VAT", store, "<= 1.1x", 1.1);

    // The register window's rows of a large document.
    copyFresh(templ, db);
    const QString big = dir + QStringLiteral("big.xml");
    if (!writeFile(big, listRows, listRows, true) || taliron({"store", big.toStdString()}).exitCode != 0) {
        std::fprintf(stderr, "cannot store the large document\n");
        return 3;
    }
    // The window as the send view opens it: the grid shown, the first row
    // rendered. The peak is the process's from here on (the rows' reading
    // and the window's making included).
    double before = 0, open = 0, peak = 0, after = 0;
    {
        TPathInit paths(home);
        TdmJPK dm;
        if (!dm.isDBOK()) {
            std::fprintf(stderr, "cannot open the database: %s\n", qPrintable(dm.lastError()));
            return 3;
        }
        const int id = 1;
        before = rssMb();
        resetPeak();
        // The median of three openings (the machine is shared); the last
        // window stays for the steps below.
        std::vector<double> opens;
        TShowSaleList *w = nullptr;
        for (int i = 0; i < 3; ++i) {
            delete w;
            QElapsedTimer t;
            t.start();
            w = new TShowSaleList(paths, dm, nullptr, id);
            w->show();
            QCoreApplication::processEvents();
            w->grab();
            opens.push_back(double(t.nsecsElapsed()) / 1e9);
        }
        std::sort(opens.begin(), opens.end());
        open = opens[1];
        peak = peakMb();
        after = rssMb();
        std::printf("register window: %d rows, open (rows read, grid and first row shown) %.3f s (median; "
                    "%.3f to %.3f); process %.1f MB, peak %.1f MB (%.1f MB before); the model holds %.1f MB; "
                    "%s\n",
                    w->FDMemTable1()->rowCount(), open, opens.front(), opens.back(), after, peak, before,
                    double(w->FDMemTable1()->bytes()) / 1048576.0, qPrintable(w->TotalsLabel()->text()));
        auto timed = [&](const char *what, const std::function<void()> &step) {
            QElapsedTimer s;
            s.start();
            step();
            QCoreApplication::processEvents();
            w->grab();
            std::printf("  %-44s %.3f s\n", what, double(s.nsecsElapsed()) / 1e9);
        };
        TVantelDBGrid *g = w->DocsDBGrid();
        timed("last row (nav button)", [&] { w->NavigatorClick(TShowSaleList::nbLast); });
        // A sort runs off the window's thread: the time until its order
        // shows, and the longest the window's thread went without turning
        // to its events meanwhile (a 5 ms timer's longest gap, the click
        // and the order's showing included), against the same sort made on
        // the window's thread (the model's own setOrder), as the window
        // once made it.
        auto sorted = [&](const char *what, const QString &field) {
            QEventLoop loop;
            QElapsedTimer all, gap;
            qint64 longest = 0;
            QTimer tick;
            tick.setInterval(5);
            QObject::connect(&tick, &QTimer::timeout, [&] {
                longest = std::max(longest, gap.nsecsElapsed());
                gap.restart();
                if (!w->isBusy())
                    loop.quit();
            });
            QTimer::singleShot(0, [&] {
                all.start();
                gap.start();
                tick.start();
                g->TitleClick(g->IndexOfColumn(field));
            });
            loop.exec();
            w->grab();
            const double shown = double(all.nsecsElapsed()) / 1e9, stall = double(longest) / 1e9;
            TRegisterModel *m = w->FDMemTable1();
            const QList<TRegisterModel::SortKey> keys = m->order();
            m->setOrder({});
            QElapsedTimer on;
            on.start();
            m->setOrder(keys);
            const double blocking = double(on.nsecsElapsed()) / 1e9;
            std::printf("  %-44s %.3f s; window's thread held at most %.3f s (the same sort on it: %.3f s, "
                        "ratio %.3f)\n",
                        what, shown, stall, blocking, blocking > 0 ? stall / blocking : 0.0);
        };
        sorted("sort by name (title click)", QStringLiteral("NAZWAKONTRAHENTA"));
        sorted("sort by gross (title click)", QStringLiteral("BRUTTO"));
        sorted("sort by gross, descending (second click)", QStringLiteral("BRUTTO"));
        timed("filter by a part of the name", [&] {
            w->filtrListDoc()->Nazwa()->setText(QStringLiteral("nr 4321 &"));
            w->filtrListDoc()->cbFiltr()->setChecked(true);
        });
        std::printf("  after the filter: %s; peak %.1f MB\n", qPrintable(w->TotalsLabel()->text()), peakMb());
        delete w;
    }
    // Baseline: every column of every row through Qt's driver, as the window
    // once held them.
    FbEnvironment::useFolder(home + QStringLiteral("fb/"));
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("bench"));
        c.setDatabaseName(db);
        c.setUserName(QStringLiteral("SYSDBA"));
        c.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        if (!c.open()) {
            std::fprintf(stderr, "cannot open the database: %s\n", qPrintable(c.lastError().text()));
            return 3;
        }
        resetPeak();
        QElapsedTimer t;
        t.start();
        {
            TMemTable copy({QStringLiteral("LPSPRZEDAZY"), QStringLiteral("NRKONTRAHENTA"),
                            QStringLiteral("NAZWAKONTRAHENTA"), QStringLiteral("DATAWYSTAWIENIA")},
                           nullptr);
            QSqlQuery q;
            TDocumentQueries queries(c);
            if (queries.rows(QStringLiteral("JPK_V7_SPRZEDAZWIERSZE"), QStringLiteral("LPSPRZEDAZY"), 1, q))
                copy.load(q);
        }
        const double old = double(t.nsecsElapsed()) / 1e9;
        std::printf("baseline (every column through Qt's driver): %.3f s, peak %.1f MB; window / baseline: "
                    "time %.2fx\n",
                    old, peakMb(), open / old);
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    std::printf("targets: open < 1 s: %.3f s %s; peak < 200 MB: %.1f MB %s\n", open,
                open < 1.0 ? "met" : "NOT MET", peak, peak < 200 ? "met" : "NOT MET");
    return 0;
}
