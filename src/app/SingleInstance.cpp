#include "app/SingleInstance.h"

#include "shell/InstanceKey.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include <memory>

namespace {
// A request names a few files; anything longer is not one of ours.
constexpr qint64 kMaxRequest = 1 << 20;
const QByteArray kOpen = QByteArrayLiteral("open\t");
} // namespace

TSingleInstance::TSingleInstance(const QString &executable, QObject *parent, bool perUser)
    : QObject(parent), name_(instanceServerName(executable, perUser)) {}

TSingleInstance::~TSingleInstance() {
    if (server_)
        server_->close();
}

QString TSingleInstance::serverName(const QString &executable) {
    return instanceServerName(executable);
}

bool TSingleInstance::acquire(const QStringList &files) {
    lock_ =
        std::make_unique<QLockFile>(QDir::tempPath() + QLatin1Char('/') + name_ + QStringLiteral(".lock"));
    // A lock left by a copy that died is taken over (its process is gone);
    // a live copy's lock never goes stale by age.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        if (lock_->error() != QLockFile::LockFailedError)
            return true; // the lock cannot be made here at all: do not stand in the user's way
        // Another copy holds the lock; it may still be starting its server.
        const QDeadlineTimer deadline(3000);
        while (!deadline.hasExpired()) {
            QLocalSocket socket;
            socket.connectToServer(name_);
            if (socket.waitForConnected(250)) {
                QByteArray request = ActivateRequest;
                for (const QString &f : files)
                    request += kOpen + f.toUtf8().toPercentEncoding() + '\n';
                socket.write(request);
                socket.waitForBytesWritten(1000);
                socket.disconnectFromServer();
                if (socket.state() != QLocalSocket::UnconnectedState)
                    socket.waitForDisconnected(1000);
                return false;
            }
            QThread::msleep(100);
        }
        return false;
    }
    // A socket left behind by a copy that died would block the name.
    QLocalServer::removeServer(name_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &TSingleInstance::onNewConnection);
    server_->listen(name_);
    return true;
}

void TSingleInstance::onNewConnection() {
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        // The request is whole when the later start hangs up.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [socket, buffer] {
            *buffer += socket->readAll();
            if (buffer->size() > kMaxRequest) {
                buffer->clear();
                socket->abort();
            }
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            socket->deleteLater();
            // Only the one request is understood; anything else is dropped.
            if (!buffer->startsWith(ActivateRequest))
                return;
            emit activateRequested();
            QStringList files;
            for (const QByteArray &line : buffer->mid(ActivateRequest.size()).split('\n'))
                if (line.startsWith(kOpen))
                    files << QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(kOpen.size())));
            if (!files.isEmpty())
                emit openRequested(files);
        });
    }
}
