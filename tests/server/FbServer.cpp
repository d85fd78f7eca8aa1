/*
 * Builds a private Firebird installation in a temporary folder, runs the server on it and stops it
 * again. The constructor works strictly in order: links to the system's files, configuration,
 * security database, server process, then a wait until the port answers. A step that fails leaves
 * its reason in unavailable_, which the tests read to skip. The tools started by run() and the
 * server get the same three environment variables, so they all work on the same root, lock and
 * temporary folders.
 */
#include "FbServer.h"

#include "store/FbEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>

namespace {
const char *const kServerProgram = "/usr/sbin/firebird";
const char *const kSecuritySql = "/usr/share/firebird/3.0/security.sql";

// Listening on port 0 makes the system choose an unused port. The probe closes on return, which
// leaves the number for the server to bind; 0 means that no port could be opened.
int freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}
} // namespace

TestFbServer::TestFbServer() {
    const QString system = FbEnvironment::systemRoot();
    if (!QFileInfo::exists(QString::fromLatin1(kServerProgram)) || system.isEmpty() ||
        !QFileInfo::exists(QString::fromLatin1(kSecuritySql))) {
        unavailable_ = "no Firebird server program (package firebird3.0-server)";
        return;
    }
    const QString base = dir_.path() + '/';
    for (const char *sub : {"root", "lock", "tmp", "data"})
        QDir().mkpath(base + sub);
    for (const char *entry : {"plugins", "intl", "UDF", "lib", "firebird.msg", "plugins.conf"})
        QFile::link(system + entry, base + "root/" + entry);
    port_ = freePort();
    QFile conf(base + "root/firebird.conf");
    conf.open(QIODevice::WriteOnly);
    // User creation and login both use Srp, matching the plugin named in the create user statement
    // below. Chained arg() calls fill the lowest marker first: %1 is the port, %2 the folder with
    // its closing slash.
    conf.write(QStringLiteral("ServerMode = Super\nRemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\n"
                              "SecurityDatabase = %2security3.fdb\nAuthServer = Srp\nUserManager = Srp\n")
                   .arg(port_)
                   .arg(base)
                   .toUtf8());
    conf.close();

    // The security database with this server's own SYSDBA password.
    const QString security = base + "security3.fdb";
    // The order matters: an empty database, then its tables from the script, then the user stored
    // in them. The server is not running yet, so isql-fb opens the file directly and needs no
    // password. The first failure ends the chain, with unavailable_ already set by run().
    if (!run("isql-fb", {"-q"}, ("create database '" + security + "';\n").toUtf8()) ||
        !run("isql-fb", {"-user", "SYSDBA", "-i", kSecuritySql, security}) ||
        !run("isql-fb", {"-user", "SYSDBA", security},
             ("create user SYSDBA password '" + password() + "' using plugin Srp;\ncommit;\n").toUtf8()))
        return;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FIREBIRD", base + "root");
    env.insert("FIREBIRD_LOCK", base + "lock");
    env.insert("FIREBIRD_TMP", base + "tmp");
    server_.setProcessEnvironment(env);
    server_.setProcessChannelMode(QProcess::MergedChannels);
    server_.start(kServerProgram, {});
    // A refused connection returns at once, so the pause spaces the tries. With 200 ms of waiting
    // and 100 ms of pause, 100 tries last about 30 seconds at most; a server that has exited ends
    // the loop early.
    for (int i = 0; i < 100; ++i) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(port_));
        if (s.waitForConnected(200))
            return;
        if (server_.state() == QProcess::NotRunning)
            break;
        QThread::msleep(100);
    }
    unavailable_ = "the server did not start: " + QString::fromLocal8Bit(server_.readAll());
}

TestFbServer::~TestFbServer() {
    if (server_.state() == QProcess::NotRunning)
        return;
    // It shuts down on SIGTERM, but may take its time about it.
    ::kill(pid_t(server_.processId()), SIGTERM);
    if (!server_.waitForFinished(3000)) {
        server_.kill();
        server_.waitForFinished(5000);
    }
}

QString TestFbServer::host() const {
    return QStringLiteral("127.0.0.1/%1").arg(port_);
}

// Closing the write channel gives isql-fb its end of input; without it the tool would wait for
// more statements. A program that cannot start, runs over a minute or returns a nonzero code
// counts as failed.
bool TestFbServer::run(const QString &program, const QStringList &args, const QByteArray &input) {
    const QString base = dir_.path() + '/';
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FIREBIRD", base + "root");
    env.insert("FIREBIRD_LOCK", base + "lock");
    env.insert("FIREBIRD_TMP", base + "tmp");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        unavailable_ = program + " " + args.join(' ') + ": " + QString::fromLocal8Bit(p.readAll());
        return false;
    }
    return true;
}

// home must end with a slash, since the path is simply appended. The values reach the disk at the
// latest when ini is destroyed on return.
void TestFbServer::configure(const QString &home, const QString &databaseFile) const {
    QSettings ini(home + "ini/taliron.ini", QSettings::IniFormat);
    ini.setValue("Baza/Serwer", host());
    ini.setValue("Baza/Plik", databaseFile);
    ini.setValue("Baza/Haslo", password());
}
