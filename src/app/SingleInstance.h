#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLockFile;
class QSocketNotifier;

// One running copy per executable file (per user for an installed program).
// The copy that holds the lock listens on a local socket named after the
// executable's path; a later start of the same file asks it to come to the
// front, hands it the files it was started with, and then ends. The socket lies
// where QLocalServer would put it (the temporary folder), so any local
// socket client can talk to it; plain sockets keep Qt Network out of the
// program's start.
class TSingleInstance : public QObject {
    Q_OBJECT
public:
    explicit TSingleInstance(const QString &executable, QObject *parent = nullptr, bool perUser = false);
    ~TSingleInstance() override;

    // true: this is the running copy (now listening). false: another copy of
    // the same file runs and has been asked to come to the front and to open
    // files (absolute paths).
    bool acquire(const QStringList &files = {});

    // The socket name for an executable: a hash of its canonical path in
    // lower case, so that the same file started under another spelling of
    // its path is recognised and a copy in another folder is not.
    static QString serverName(const QString &executable);
    // The socket file of a server name.
    static QString socketPath(const QString &name);

    // The request a later start sends; each file follows on a line of its
    // own, "open" TAB and the percent-encoded UTF-8 path.
    static inline const QByteArray ActivateRequest = QByteArrayLiteral("activate\n");

signals:
    void activateRequested();
    // After activateRequested, when the later start named files.
    void openRequested(const QStringList &files);

private:
    bool listen();
    void onNewConnection();
    void onReadable(int fd, QSocketNotifier *notifier, const std::shared_ptr<QByteArray> &received);

    QString name_;
    std::unique_ptr<QLockFile> lock_;
    int server_ = -1;
    QSocketNotifier *serverNotifier_ = nullptr;
};
