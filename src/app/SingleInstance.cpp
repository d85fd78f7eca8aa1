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

TSingleInstance::TSingleInstance(const QString &executable, QObject *parent)
    : QObject(parent), name_(serverName(executable)) {}

TSingleInstance::~TSingleInstance() {
    if (server_)
        server_->close();
}

QString TSingleInstance::serverName(const QString &executable) {
    return instanceServerName(executable);
}

bool TSingleInstance::acquire() {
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
                socket.write(ActivateRequest);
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
        auto handle = [this, socket] {
            if (socket->bytesAvailable() < ActivateRequest.size() &&
                socket->state() == QLocalSocket::ConnectedState)
                return;
            const QByteArray data = socket->read(64);
            // Only the one request is understood; anything else is dropped.
            if (data.startsWith(ActivateRequest))
                emit activateRequested();
            socket->disconnectFromServer();
            socket->deleteLater();
        };
        connect(socket, &QLocalSocket::readyRead, this, handle);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->bytesAvailable() > 0)
            handle();
    }
}
