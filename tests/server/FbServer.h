#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A private Firebird server for a test: the system's server program run on a
// free loopback port with a configuration, security database (its own
// SYSDBA password), lock and temporary folders of its own. The system's
// service is never touched.
class TestFbServer {
public:
    TestFbServer();
    ~TestFbServer();
    TestFbServer(const TestFbServer &) = delete;
    TestFbServer &operator=(const TestFbServer &) = delete;

    // Why the server could not start (the test then skips), or empty.
    QString unavailable() const { return unavailable_; }
    // "127.0.0.1/PORT", as [Baza] Serwer names it.
    QString host() const;
    QString password() const { return QStringLiteral("Serwer-Testowy-1"); }
    // A folder the server may keep databases in.
    QString dataDir() const { return dir_.path() + QStringLiteral("/data/"); }

    // Writes ini/taliron.ini of a program folder so that it uses this
    // server's database file.
    void configure(const QString &home, const QString &databaseFile) const;

private:
    bool run(const QString &program, const QStringList &args, const QByteArray &input = QByteArray());

    QTemporaryDir dir_;
    QProcess server_;
    int port_ = 0;
    QString unavailable_;
};
