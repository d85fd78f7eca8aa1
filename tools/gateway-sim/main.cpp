// taliron-gateway-sim: a local stand-in for the Ministry's JPK gateway.

#include "GatewayServer.h"
#include "KeyMaker.h"
#include "XmlSec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <libxml/parser.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace {
// Goes to stdout for --help with exit code 0, and to stderr through usage() with exit code 2.
// Options, defaults and exit codes are described by hand here, so a change to the parsing in main
// or to defaultSchemas() has to be carried over.
const char *kUsage =
    "Użycie:\n"
    "  taliron-gateway-sim --make-keys FOLDER\n"
    "      tworzy klucze: gateway-key.pem, gateway-cert.pem (certyfikat szyfrujący bramki: program\n"
    "      używa go jako rsa.pem / rsa_test.pem), signer.p12 i signer.pass (certyfikat do podpisu\n"
    "      i jego hasło), ca.pem, tls-cert.pem i tls-key.pem (TLS dla localhost i 127.0.0.1)\n"
    "  taliron-gateway-sim --keys FOLDER [--data FOLDER] [--port N] [--tls CERT KEY | --plain]\n"
    "                      [--schemas FOLDER] [--trusted FOLDER] [--test-mode] [--delay-status N]\n"
    "                      [--fault USTERKA]...\n"
    "      uruchamia bramkę na 127.0.0.1; pierwszy wiersz wyjścia: listening on URL\n"
    "      taxpayers.txt w folderze kluczy (wiersze NIP-lub-PESEL;imię;nazwisko;RRRR-MM-DD;kwota):\n"
    "      podatnicy, z którymi porównuje się dane autoryzujące (419); bez pliku każde poprawne przechodzą\n"
    "\n"
    "  --keys FOLDER       klucze utworzone przez --make-keys\n"
    "  --data FOLDER       tu zostają sesje: metadane, bloby, dokument, UPO, dziennik żądań\n"
    "                      (domyślnie folder tymczasowy, usuwany przy zamknięciu)\n"
    "  --port N            port (0: wolny port, domyślnie 0)\n"
    "  --tls CERT KEY      inny certyfikat i klucz TLS niż tls-cert.pem i tls-key.pem\n"
    "  --plain             HTTP bez TLS\n"
    "  --schemas FOLDER    InitUpload.xsd i schematy JPK (domyślnie xsd/ w folderze programu)\n"
    "  --trusted FOLDER    certyfikaty CA (*.pem, *.crt), których podpisy są kwalifikowane\n"
    "                      (domyślnie ca.pem z folderu kluczy)\n"
    "  --test-mode         jak bramka testowa: podpis niekwalifikowany przechodzi, gdy wysłano\n"
    "                      enableValidateQualifiedSignature=false\n"
    "  --delay-status N    Status odpowiada 120 przez N zapytań po zakończeniu sesji\n"
    "  --fault USTERKA     init:500 init:html init:drop init:noblobname blob:500 blob:slow=S\n"
    "                      finish:500 finish:body=TEKST status:html status:nocode status:code=N\n"
    "                      (także w czasie pracy: POST /admin/faults z adresu lokalnego)\n"
    "\n"
    "Kod wyjścia: 0 po zakończeniu (Ctrl+C), 1 gdy bramka nie może wystartować, 2 błąd wywołania,\n"
    "3 port zajęty przez inny program.\n";

// A port another program holds (ListenPort).
constexpr int kExitPortTaken = 3;

// Returns the exit code 2 instead of exiting, so main can write return usage(...) and its locals
// are still destroyed. An empty error prints the help text alone.
int usage(const QString &error) {
    if (!error.isEmpty())
        std::fprintf(stderr, "taliron-gateway-sim: %s\n\n", error.toLocal8Bit().constData());
    std::fputs(kUsage, stderr);
    return 2;
}

// A folder counts as found only when it holds InitUpload.xsd; an xsd folder without that file is
// passed over. With the program in /usr/lib/taliron, the second candidate cleans up to
// /usr/share/taliron/xsd. The last resort, either the path compiled in or the folder beside the
// program, is returned without that check.
QString defaultSchemas() {
    const QString installed = QCoreApplication::applicationDirPath() + QStringLiteral("/xsd");
    if (QFileInfo(installed + QStringLiteral("/InitUpload.xsd")).isFile())
        return installed;
    // The package: PREFIX/lib/taliron/ beside PREFIX/share/taliron/xsd/.
    const QString packaged =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../../share/taliron/xsd"));
    if (QFileInfo(packaged + QStringLiteral("/InitUpload.xsd")).isFile())
        return packaged;
#ifdef GATEWAY_SIM_SOURCE_SCHEMAS
    return QStringLiteral(GATEWAY_SIM_SOURCE_SCHEMAS);
#else
    return installed;
#endif
}
} // namespace

// Parses all options before acting on them, then either makes keys and leaves or runs the server
// on a second thread while this one waits for a stop signal.
int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);

    GatewayServer::Options o;
    QString makeKeys;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Takes the following argument as the option's value and moves i past it, so the loop does
        // not read it as an option. At the end of the list it returns false and leaves out
        // untouched. --tls calls it twice, and a missing CERT stops it before KEY.
        auto next = [&](QString *out) {
            if (i + 1 >= args.size())
                return false;
            *out = args[++i];
            return true;
        };
        QString value;
        bool ok = true;
        if (a == QLatin1String("--make-keys"))
            ok = next(&makeKeys);
        else if (a == QLatin1String("--keys"))
            ok = next(&o.keysDir);
        else if (a == QLatin1String("--data"))
            ok = next(&o.dataDir);
        else if (a == QLatin1String("--schemas"))
            ok = next(&o.schemasDir);
        else if (a == QLatin1String("--trusted"))
            ok = next(&o.trustedDir);
        else if (a == QLatin1String("--tls"))
            ok = next(&o.tlsCert) && next(&o.tlsKey);
        else if (a == QLatin1String("--plain"))
            o.plain = true;
        else if (a == QLatin1String("--test-mode"))
            o.testMode = true;
        else if (a == QLatin1String("--port") || a == QLatin1String("--delay-status")) {
            ok = next(&value);
            // Overwrites the ok from next(), yet a missing value is still refused: value is then
            // empty, and toInt reports failure for an empty string.
            const int n = value.toInt(&ok);
            // One range serves both options: 65535 is accepted for --port and --delay-status
            // alike, while 65536 and -1 are refused.
            ok = ok && n >= 0 && n <= 65535;
            (a == QLatin1String("--port") ? o.port : o.delayStatus) = n;
        } else if (a == QLatin1String("--fault")) {
            // A missing value skips parse and falls through to the common message below; a value
            // that parse refuses is reported with its own reason. Repeated --fault options add up
            // in the order given.
            ok = next(&value);
            QString why;
            const auto f = ok ? Faults::parse(value, &why) : std::nullopt;
            if (ok && !f)
                return usage(why);
            if (f)
                o.faults.append(*f);
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            return usage(QStringLiteral("nieznana opcja %1").arg(a));
        }
        if (!ok)
            return usage(QStringLiteral("brak lub zła wartość opcji %1").arg(a));
    }

    // Declared before the server, so it is destroyed after it. It is also set up before the
    // --make-keys branch.
    XmlSecLibrary xmlsecLibrary;
    if (!xmlsecLibrary.ok()) {
        std::fputs("taliron-gateway-sim: nie można uruchomić biblioteki xmlsec\n", stderr);
        return 1;
    }

    // Takes precedence over --keys and the serving options, which are parsed but then not used.
    if (!makeKeys.isEmpty()) {
        QString why;
        if (!KeyMaker::make(makeKeys, &why)) {
            std::fprintf(stderr, "taliron-gateway-sim: %s\n", why.toLocal8Bit().constData());
            return 1;
        }
        std::printf("klucze zapisane w %s\n", QFile::encodeName(QDir(makeKeys).absolutePath()).constData());
        return 0;
    }
    if (o.keysDir.isEmpty())
        return usage(QStringLiteral("podaj --keys FOLDER (albo --make-keys FOLDER)"));
    if (o.schemasDir.isEmpty())
        o.schemasDir = defaultSchemas();

    // Signals are taken by sigwait below, never by a handler; a peer that
    // goes away must not kill the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Blocked before the server and the serving thread are created, because a new thread inherits
    // the mask of its creator. A thread with SIGINT or SIGTERM unblocked could receive the signal,
    // and its default action would end the process without the orderly stop below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    GatewayServer server(o);
    QString why;
    if (!server.start(&why)) {
        std::fprintf(stderr, "taliron-gateway-sim: %s\n", why.toLocal8Bit().constData());
        return server.portTaken() ? kExitPortTaken : 1;
    }
    // Shared by both threads, hence atomic. It is set after run() returns and before the kill, so
    // the main thread already sees it true when that signal wakes it. After an ordinary stop the
    // extra SIGTERM merely stays pending, as it is blocked.
    std::atomic<bool> served{false};
    std::thread serving([&server, &served] {
        server.run();
        served = true;
        kill(getpid(), SIGTERM); // wakes the main thread if serving ended by itself
    });
    // Said once the loop serves, so that whoever waits for the line can
    // stop it at once.
    while (!server.running() && !served)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::printf("listening on %s\n", server.url().toLatin1().constData());
    // Without the flush the line could stay in the buffer when stdout is a pipe, and a program
    // waiting for the URL would hang while this thread sits in sigwait.
    std::fflush(stdout);
    int sig = 0;
    // A signal that arrived since the mask was set is still pending and is taken here at once.
    sigwait(&stopSignals, &sig);
    // A stop that comes before the loop begins is lost: asked again until
    // the loop has ended.
    while (!served) {
        server.stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Needed even though served is already true: destroying a joinable std::thread terminates the
    // program, and the thread still uses references to locals of main.
    serving.join();
    return 0;
}
