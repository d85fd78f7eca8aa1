// Start-up cost, two ways, each against a baseline measured in the same run:
//
// 1. The whole program as installed (cmake --install into a temporary
//    folder), on an empty, up-to-date database: from the start of the
//    process to its main window being mapped and first painted, against a
//    bare QMainWindow program built alongside (bench_bare_window). Under the
//    X display in DISPLAY, or an Xvfb (with openbox when there is one) that
//    the benchmark starts itself; skipped, saying why, when neither is there.
// 2. In-process: connecting and running the schema upgrade on an
//    up-to-date database that holds many sale rows, against a bare connect
//    to the same file.
//
//   bench_startup_bench [ROWS]      (TALIRON_BENCH_ROUNDS: rounds of each)

#include "BenchSupport.h"
#ifdef TALIRON_BENCH_XCB
#include "WindowWatch.h"
#endif

#include "shell/PathInit.h"
#include "store/FbEnvironment.h"
#include "store/dmJPK.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
// Copies only the files directly inside the folder, without descending into subfolders.
// QFile::copy does not overwrite, so a file already at the target stays as it is.
void copyDir(const QString &from, const QString &to) {
    QDir().mkpath(to);
    for (const QString &f : QDir(from).entryList(QDir::Files))
        QFile::copy(from + u'/' + f, to + u'/' + f);
}

// True only when the program started, ended normally and returned 0; a program that cannot be
// started makes waitForFinished give false. The wait has no time limit. The child's error output
// goes straight to the benchmark's own, while its standard output is not shown.
bool run(const QString &program, const QStringList &args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

std::string str(const QString &s) {
    return s.toStdString();
}

#ifdef TALIRON_BENCH_XCB
// An X display for the whole-program figures: the one in DISPLAY, or a
// private Xvfb with openbox on it.
class Display {
public:
    // With DISPLAY set, neither child process is started, so ownServer and windowManager answer
    // false and the destructor has nothing to stop. An empty name_ afterwards is what makes
    // wholeProgram skip its part.
    Display() {
        if (qEnvironmentVariableIsSet("DISPLAY")) {
            name_ = qEnvironmentVariable("DISPLAY");
            return;
        }
        const QString xvfb = QStandardPaths::findExecutable(u"Xvfb"_s);
        if (xvfb.isEmpty()) {
            why_ = u"no X display (DISPLAY is not set) and no Xvfb to start one"_s;
            return;
        }
        // Tries the display numbers 90 to 109 in turn and ends at the first whose server answers.
        // A number with a socket or a lock file is taken as in use and passed over.
        for (int n = 90; n < 110 && name_.isEmpty(); ++n) {
            if (QFileInfo::exists(u"/tmp/.X11-unix/X%1"_s.arg(n)) ||
                QFileInfo::exists(u"/tmp/.X%1-lock"_s.arg(n)))
                continue;
            const QString name = u":%1"_s.arg(n);
            server_.start(xvfb, {name, u"-screen"_s, u"0"_s, u"1280x1024x24"_s, u"-nolisten"_s, u"tcp"_s});
            // A binary that cannot be launched would fail under the next number too, so the search
            // ends here.
            if (!server_.waitForStarted())
                break;
            // A started process does not yet accept clients, so it is probed by connecting: up to
            // 100 tries with 50 ms between them, about 5 s. The loop ends early if the server
            // exits, for example because another process took the number first.
            for (int i = 0; i < 100 && server_.state() == QProcess::Running; ++i) {
                xcb_connection_t *c = xcb_connect(str(name).c_str(), nullptr);
                const bool up = !xcb_connection_has_error(c);
                // xcb_connect returns an object even when it fails, so it has to be released on
                // both outcomes.
                xcb_disconnect(c);
                if (up) {
                    name_ = name;
                    break;
                }
                QThread::msleep(50);
            }
            // A server that never answered has to be gone before the next number is tried, because
            // a QProcess cannot be started again while it is running.
            if (name_.isEmpty())
                stop(server_);
        }
        if (name_.isEmpty()) {
            why_ = u"Xvfb did not start"_s;
            return;
        }
        const QString openbox = QStandardPaths::findExecutable(u"openbox"_s);
        if (!openbox.isEmpty()) {
            // The benchmark's own environment has no DISPLAY on this path, so the window manager
            // is given the private one in a copy.
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(u"DISPLAY"_s, name_);
            wm_.setProcessEnvironment(env);
            wm_.start(openbox, {});
            wm_.waitForStarted();
            QThread::msleep(500); // until it manages the screen
        }
    }
    ~Display() {
        // The window manager goes first, being a client of the server.
        stop(wm_);
        stop(server_);
    }
    QString name() const { return name_; }
    QString whyNot() const { return why_; }
    bool ownServer() const { return server_.state() == QProcess::Running; }
    bool windowManager() const { return wm_.state() == QProcess::Running; }

private:
    // Asks politely, allows 3 s, then kills. The last wait lets the killed process be collected
    // before its QProcess is reused or destroyed.
    static void stop(QProcess &p) {
        if (p.state() == QProcess::NotRunning)
            return;
        p.terminate();
        if (!p.waitForFinished(3000))
            p.kill();
        p.waitForFinished();
    }
    QString name_, why_;
    QProcess server_, wm_;
};

// The installed program against the bare window, on an empty database.
bool wholeProgram(int rounds) {
    std::printf("whole program, installed, empty database, median of %d paired rounds\n", rounds);
    Display display;
    // A skip returns true so that main still goes on to the in-process part; false is kept for
    // failures.
    if (display.name().isEmpty()) {
        std::printf("  skipped: %s\n", str(display.whyNot()).c_str());
        return true;
    }
    std::printf("  display %s%s%s\n", str(display.name()).c_str(), display.ownServer() ? " (own Xvfb)" : "",
                display.windowManager() ? " with openbox" : "");
    QTemporaryDir tmp;
    const QString prefix = tmp.path() + u"/taliron"_s;
    // The install prefix lies inside the temporary folder and also serves as the program's home,
    // so the database made below disappears with it.
    if (!run(QStringLiteral(TALIRON_CMAKE_COMMAND),
             {u"--install"_s, QStringLiteral(TALIRON_BINARY_DIR), u"--prefix"_s, prefix})) {
        std::fprintf(stderr, "cannot install the program\n");
        return false;
    }
    const QString cli = prefix + u"/taliron-cli"_s;
    if (!run(cli, {u"--home"_s, prefix, u"initdb"_s}) || !run(cli, {u"--home"_s, prefix, u"db-check"_s})) {
        std::fprintf(stderr, "cannot set up the database\n");
        return false;
    }

    bench::WindowWatch watch(str(display.name()).c_str());
    if (!watch.ok()) {
        std::printf("  skipped: cannot watch display %s\n", str(display.name()).c_str());
        return true;
    }
    // Both programs get the same environment. The platform is forced to xcb because an inherited
    // choice such as offscreen would open no window on the watched display.
    const std::vector<std::string> env = {"DISPLAY=" + str(display.name()), "QT_QPA_PLATFORM=xcb",
                                          "TALIRON_HOME="};
    const std::vector<std::string> program = {str(prefix + u"/Taliron"_s), "--home", str(prefix)};
    const std::vector<std::string> bare = {TALIRON_BENCH_BARE_WINDOW};
    // Once each first: the page cache and the database's first start.
    watch.run(program, env, 1000);
    watch.run(bare, env, 1000);

    // painted can end up with fewer rounds than mapped, or none.
    bench::Pair mapped, painted;
    for (int r = 0; r < rounds; ++r) {
        bench::WindowWatch::Times s, b;
        auto subject = [&] { s = watch.run(program, env, 1000); };
        auto baseline = [&] { b = watch.run(bare, env, 1000); };
        // Alternating the order keeps whatever the first run leaves behind from favouring one
        // side: with 11 rounds the bare window leads in 6 and the program in 5.
        if (r % 2 == 0) {
            baseline();
            subject();
        } else {
            subject();
            baseline();
        }
        // A negative time means the event was not seen. Without both mappings the round has no
        // ratio, so the whole part fails.
        if (s.mapped < 0 || b.mapped < 0) {
            std::fprintf(stderr, "a window was not mapped (program exit %d, bare exit %d)\n", s.exitCode,
                         b.exitCode);
            return false;
        }
        // The window times, in seconds, are carried in the wall field. Processor time is not
        // measured here; both sides get the same nonzero 1, so that a ratio of them stays defined.
        bench::Run sr, br;
        sr.wall = s.mapped;
        br.wall = b.mapped;
        sr.cpu = br.cpu = 1;
        mapped.add(sr, br);
        // A round counts towards painted only when both paints were seen, so that its ratio always
        // compares two runs of the same round.
        if (s.painted >= 0 && b.painted >= 0) {
            sr.wall = s.painted;
            br.wall = b.painted;
            painted.add(sr, br);
        }
    }
    std::printf("  bare QMainWindow mapped       : %8.1f ms\n", mapped.baselineWall() * 1e3);
    std::printf("  Taliron main window mapped    : %8.1f ms\n", mapped.subjectWall() * 1e3);
    if (!painted.wallRatios.empty()) {
        std::printf("  bare QMainWindow painted      : %8.1f ms\n", painted.baselineWall() * 1e3);
        std::printf("  Taliron main window painted   : %8.1f ms\n", painted.subjectWall() * 1e3);
    }
    // The unrounded ratio is compared, so 1.504 prints as 1.50x and still counts as not met. A
    // missed target is only printed and does not change the exit code.
    auto target = [](const char *what, const bench::Pair &p) {
        const double w = p.wallRatio();
        std::printf("  %-28s : %8.2fx   target <= 1.5x  %s\n", what, w, w <= 1.5 ? "met" : "NOT MET");
    };
    target("ratio mapped / bare", mapped);
    if (!painted.wallRatios.empty())
        target("ratio painted / bare", painted);
    else
        std::printf("  painted: not measured (the display has no Damage extension)\n");
    return true;
}

#else
// Returns true like the other skips, so the in-process part still runs.
bool wholeProgram(int) {
    std::printf("whole program: skipped (built without xcb's headers, libxcb-damage0-dev)\n");
    return true;
}
#endif

// Connect and upgrade in-process, against a bare connect.
bool connectAndUpgrade(int rows, int rounds) {
    QTemporaryDir tmp;
    // The trailing slash matters: the paths below are made by appending names directly to home.
    const QString home = tmp.path() + u'/';
    copyDir(QStringLiteral(TALIRON_SOURCE_DIR "/data/sql"), home + u"sql"_s);
    copyDir(QStringLiteral(TALIRON_SOURCE_DIR "/data/xsd"), home + u"xsd"_s);
    const QString cli = QCoreApplication::applicationDirPath() + u"/taliron-cli"_s;
    if (!run(cli, {u"--home"_s, home, u"initdb"_s}) || !run(cli, {u"--home"_s, home, u"db-check"_s})) {
        std::fprintf(stderr, "cannot set up the database\n");
        return false;
    }
    TPathInit paths(home);
    // Has to come before open is first called, since that is this process's first database
    // connection.
    FbEnvironment::useFolder(paths.sPathFB);

    const QString file = home + u"TALIRON.GDB"_s;
    // Registers the connection under the given name. The local handle ends with the lambda but the
    // connection stays registered, so callers fetch it by name and must remove it before using the
    // name again.
    auto open = [&](const QString &name) {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QIBASE"_s, name);
        db.setDatabaseName(file);
        db.setUserName(u"SYSDBA"_s);
        db.setConnectOptions(u"ISC_DPB_LC_CTYPE=UTF8"_s);
        return db.open();
    };
    {
        if (!open(u"fill"_s))
            return false;
        QSqlDatabase db = QSqlDatabase::database(u"fill"_s);
        // The firm and the document come first because the sale rows below refer to document 1.
        QSqlQuery(db).exec(u"INSERT INTO JPKFIRMY (ID, NIP) VALUES (1, '5260001246')"_s);
        QSqlQuery(db).exec(u"INSERT INTO JPKDOKUMENTY (ID, ID_FIRMA) VALUES (1, 1)"_s);
        // One transaction around all the inserts avoids a commit for every row, which would make
        // the filling much slower.
        db.transaction();
        QSqlQuery q(db);
        q.prepare(
            u"INSERT INTO JPK_SPRZEDAZWIERSZE (ID_DOKUMENTU, LPSPRZEDAZY, NAZWAKONTRAHENTA, DOWODSPRZEDAZY, "_s
            u"DATAWYSTAWIENIA, K_19, K_20) VALUES (1, ?, ?, ?, '2018-03-01', ?, ?)"_s);
        // The amounts repeat in cycles, so they stay small for any row count: row 1234 gets 234.00
        // in K_19 and 84.23 in K_20. Values are bound in the order of the placeholders.
        for (int i = 1; i <= rows; ++i) {
            q.addBindValue(i);
            q.addBindValue(QString(u"Kontrahent %1"_s).arg(i));
            q.addBindValue(QString(u"FV/%1/03/2018"_s).arg(i));
            q.addBindValue(QString(u"%1.00"_s).arg(i % 1000));
            q.addBindValue(QString(u"%1.23"_s).arg(i % 230));
            q.exec();
        }
        db.commit();
        q.finish();
        db.close();
    }
    // The block above has ended by now, destroying the handle and the query; Qt requires that
    // before a connection is removed.
    QSqlDatabase::removeDatabase(u"fill"_s);

    std::vector<double> bare, startup;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        {
            if (!open(u"bare"_s))
                return false;
            QSqlDatabase::database(u"bare"_s).close();
        }
        // Removal is inside the timed span, so the bare figure covers opening, closing and
        // unregistering, in milliseconds.
        QSqlDatabase::removeDatabase(u"bare"_s);
        bare.push_back(double(t.nsecsElapsed()) / 1e6);

        // The inner block ends before the time is read, so this figure likewise includes the
        // destruction of TdmJPK.
        t.restart();
        {
            TdmJPK dm;
            if (!dm.isDBOK()) {
                std::fprintf(stderr, "upgrade failed\n");
                return false;
            }
        }
        startup.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    // The printed ratio divides one median by the other: medians of 10 ms and 25 ms give 2.50x. No
    // target is attached to it.
    const double b = bench::median(bare), s = bench::median(startup);
    std::printf("connect and upgrade in-process: %d sale rows, median of %d rounds\n", rows, rounds);
    std::printf("  bare connect                : %8.1f ms\n", b);
    std::printf("  connect + upgrade + models  : %8.1f ms\n", s);
    std::printf("  ratio start-up / bare       : %8.2fx\n", s / b);
    return true;
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The argument takes precedence over the environment variable. Text that is not a number
    // becomes 0, which leaves the document without sale rows.
    const int rows = argc > 1 ? atoi(argv[1]) : bench::envSize("TALIRON_BENCH_ROWS", 100000);
    const int rounds = bench::envSize("TALIRON_BENCH_ROUNDS", 11);
    // A failure here ends the benchmark before the in-process part; a skip does not.
    if (!wholeProgram(rounds))
        return 1;
    return connectAndUpgrade(rows, 7) ? 0 : 1;
}
