// The first click on the send tab with many stored documents (500 unless
// TALIRON_BENCH_ROWS says otherwise): from the click to a usable send view,
// that is shown, its list read from the database, and painted. Each round is
// a fresh process that starts the way the program does (TProgramStart, the
// view module loaded from the build) and clicks
//   at once:  as soon as the main window is painted, while the database is
//             still being opened (the view comes when the start is over);
//   later:    once the start is over and every view made (the send view
//             never shown yet).
// Target: at most 100 ms in both. Under the X display in DISPLAY, else
// offscreen.
//
//   bench_first_click_bench            (TALIRON_BENCH_ROUNDS: rounds of each)

#include "BenchSupport.h"

#include "app/LoadViewModule.h"
#include "app/ProgramStart.h"
#include "app/frmMain.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
void copyDir(const QString &from, const QString &to) {
    QDir().mkpath(to);
    for (const QString &f : QDir(from).entryList(QDir::Files))
        QFile::copy(from + u'/' + f, to + u'/' + f);
}

bool runCli(const QString &home, const QStringList &args) {
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + u"/taliron-cli"_s,
            QStringList{u"--home"_s, home} + args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A program folder with documents stored the program's way (taliron-cli
// store, a few at a time).
bool makeHome(const QString &home, int documents) {
    copyDir(QStringLiteral(TALIRON_SOURCE_DIR "/data/sql"), home + u"sql"_s);
    copyDir(QStringLiteral(TALIRON_SOURCE_DIR "/data/xsd"), home + u"xsd"_s);
    if (!runCli(home, {u"initdb"_s}) || !runCli(home, {u"db-check"_s}))
        return false;
    const QString fixtures = QStringLiteral(TALIRON_SOURCE_DIR "/tests/fixtures/documents/");
    const QStringList files = QDir(fixtures).entryList({u"*.xml"_s}, QDir::Files, QDir::Name);
    const QString cli = QCoreApplication::applicationDirPath() + u"/taliron-cli"_s;
    constexpr int kAtOnce = 6;
    for (int i = 0; i < documents; i += kAtOnce) {
        std::vector<std::unique_ptr<QProcess>> batch;
        for (int j = i; j < qMin(documents, i + kAtOnce); ++j) {
            batch.push_back(std::make_unique<QProcess>());
            batch.back()->start(cli, {u"--home"_s, home, u"store"_s, u"--allow-duplicate"_s,
                                      fixtures + files[j % files.size()]});
        }
        for (auto &p : batch)
            if (!p->waitForFinished(-1) || p->exitCode() != 0) {
                std::fprintf(stderr, "cannot store a document: %s\n", p->readAllStandardError().constData());
                return false;
            }
    }
    return true;
}

// The rows of the send view's list, under its sorting and filtering.
int listRows(QWidget *sendView) {
    auto *grid = sendView ? sendView->findChild<QAbstractItemView *>(u"dbgDokumenty"_s) : nullptr;
    QAbstractItemModel *m = grid ? grid->model() : nullptr;
    while (auto *proxy = qobject_cast<QAbstractProxyModel *>(m))
        m = proxy->sourceModel();
    return m ? m->rowCount() : 0;
}

// One start with one click; prints the milliseconds from the click to the
// send view's first paint with its list read, or -1.
int child(int argc, char **argv, const QString &home, bool atOnce, int documents) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString module = QCoreApplication::applicationDirPath() + u'/' + QLatin1String(ViewModuleFile);
    TProgramStart start(home, [module] { return LoadViewModule(module); });
    QElapsedTimer clock;
    double result = -1;
    TfrmMain *w = nullptr;

    struct Watch : QObject {
        std::function<bool(QObject *, QEvent *)> f;
        bool eventFilter(QObject *o, QEvent *e) override { return f(o, e); }
    } watch;
    auto click = [&] {
        clock.start();
        w->imgWysylkaInActiveClick();
    };
    auto listRead = [&] { return listRows(w->frmWysylka()) == documents; };
    bool clicked = false;
    watch.f = [&](QObject *o, QEvent *e) {
        if (e->type() != QEvent::Paint || !w)
            return false;
        if (o == w && atOnce && !clicked) {
            clicked = true;
            QTimer::singleShot(0, click);
        } else if (o == w->frmWysylka() && clicked && result < 0 && w->frmWysylka()->isVisible() &&
                   listRead()) {
            result = double(clock.nsecsElapsed()) / 1e6;
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
        }
        return false;
    };
    // Later: once every view has been made (the ones not shown come after
    // the first has been painted) and the program has settled.
    QTimer settled;
    settled.setInterval(50);
    QObject::connect(&settled, &QTimer::timeout, [&] {
        if (w->JoinJpk() && w->frmWysylka() && w->frmFirmyBrow()) {
            settled.stop();
            clicked = true;
            click();
        }
    });
    QObject::connect(&start, &TProgramStart::finished, [&](int code) {
        if (code != 0)
            QCoreApplication::exit(code);
        else if (!atOnce)
            settled.start();
    });
    app.installEventFilter(&watch);
    start.start();
    w = &start.mainWindow();
    QTimer::singleShot(30000, &app, &QCoreApplication::quit);
    QApplication::exec();
    std::printf("%.3f\n", result);
    return result < 0 ? 1 : 0;
}

double runChild(const QString &home, const char *mode, int documents) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"TALIRON_HOME"_s);
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(),
            {u"--child"_s, home, QString::fromLatin1(mode), QString::number(documents)});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return -1;
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed().toDouble();
}
} // namespace

int main(int argc, char **argv) {
    if (argc == 5 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv, QString::fromLocal8Bit(argv[2]), qstrcmp(argv[3], "at-once") == 0,
                     atoi(argv[4]));
    QCoreApplication app(argc, argv);
    const int documents = bench::envSize("TALIRON_BENCH_ROWS", 500);
    const int rounds = bench::envSize("TALIRON_BENCH_ROUNDS", 7);
    QTemporaryDir tmp;
    const QString home = tmp.path() + u'/';
    if (!makeHome(home, documents)) {
        std::fprintf(stderr, "cannot set up the database\n");
        return 1;
    }
    std::printf("first click on the send tab, %d stored documents, median of %d rounds (%s)\n", documents,
                rounds, qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "X display");
    runChild(home, "later", documents); // the page cache
    for (const char *mode : {"at-once", "later"}) {
        std::vector<double> times;
        for (int r = 0; r < rounds; ++r) {
            const double ms = runChild(home, mode, documents);
            if (ms < 0) {
                std::fprintf(stderr, "round %d (%s) failed\n", r, mode);
                return 1;
            }
            times.push_back(ms);
        }
        const double m = bench::median(times);
        std::printf("  click %-8s -> usable send view : %8.1f ms   target <= 100 ms  %s\n", mode, m,
                    m <= 100 ? "met" : "NOT MET");
    }
    return 0;
}
