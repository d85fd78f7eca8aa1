#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLockFile;
class QSocketNotifier;

// One running copy per executable file. The copy that holds the lock listens
// on a local socket named after the executable's path; a later start of the
// same file asks it to come to the front and then ends. The socket lies
// where QLocalServer would put it (the temporary folder), so any local
// socket client can talk to it; plain sockets keep Qt Network out of the
// program's start.
class TSingleInstance : public QObject {
    Q_OBJECT
public:
    explicit TSingleInstance(const QString &executable, QObject *parent = nullptr);
    ~TSingleInstance() override;

    // true: this is the running copy (now listening). false: another copy of
    // the same file runs and has been asked to come to the front.
    bool acquire();

    // The socket name for an executable: a hash of its canonical path in
    // lower case, so that the same file started under another spelling of
    // its path is recognised and a copy in another folder is not.
    static QString serverName(const QString &executable);
    // The socket file of a server name.
    static QString socketPath(const QString &name);

    // The request a later start sends.
    static inline const QByteArray ActivateRequest = QByteArrayLiteral("activate\n");

signals:
    void activateRequested();

private:
    bool listen();
    void onNewConnection();
    void onReadable(int fd, QSocketNotifier *notifier, const std::shared_ptr<QByteArray> &received);

    QString name_;
    std::unique_ptr<QLockFile> lock_;
    int server_ = -1;
    QSocketNotifier *serverNotifier_ = nullptr;
};
