#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

// One running copy per executable file. The copy that holds the lock listens
// on a local socket named after the executable's path; a later start of the
// same file asks it to come to the front and then ends.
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

    // The request a later start sends.
    static inline const QByteArray ActivateRequest = QByteArrayLiteral("activate\n");

signals:
    void activateRequested();

private:
    void onNewConnection();

    QString name_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer *server_ = nullptr;
};
