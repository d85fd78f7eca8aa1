#include "app/SingleInstance.h"

#include "shell/InstanceKey.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// A request names a few files; anything longer is not one of ours.
constexpr qsizetype kMaxRequest = 1 << 20;
const QByteArray kOpen = QByteArrayLiteral("open\t");

bool toAddress(const QString &path, sockaddr_un &address) {
    const QByteArray encoded = QFile::encodeName(path);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (encoded.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    return true;
}

// Waits for fd to be ready for events, up to ms.
bool waitFor(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    int n;
    do
        n = ::poll(&p, 1, ms);
    while (n < 0 && errno == EINTR);
    return n > 0 && (p.revents & events);
}

// Asks the copy listening on path to come to the front and open files;
// false when none answers there.
bool sendRequest(const QString &path, const QStringList &files) {
    sockaddr_un address;
    if (!toAddress(path, address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool sent = false;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
        QByteArray request = TSingleInstance::ActivateRequest;
        for (const QString &f : files)
            request += kOpen + f.toUtf8().toPercentEncoding() + '\n';
        sent = ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size();
        // The running copy closes its end once it has read the request.
        ::shutdown(fd, SHUT_WR);
        char c;
        if (sent && waitFor(fd, POLLIN, 1000))
            (void)::read(fd, &c, 1);
    }
    ::close(fd);
    return sent;
}
} // namespace

TSingleInstance::TSingleInstance(const QString &executable, QObject *parent, bool perUser)
    : QObject(parent), name_(instanceServerName(executable, perUser)) {}

TSingleInstance::~TSingleInstance() {
    if (server_ >= 0) {
        delete serverNotifier_;
        ::close(server_);
        ::unlink(QFile::encodeName(socketPath(name_)).constData());
    }
}

QString TSingleInstance::serverName(const QString &executable) {
    return instanceServerName(executable);
}

QString TSingleInstance::socketPath(const QString &name) {
    return QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/') + name;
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
            if (sendRequest(socketPath(name_), files))
                return false;
            QThread::msleep(100);
        }
        return false;
    }
    listen();
    return true;
}

bool TSingleInstance::listen() {
    const QString path = socketPath(name_);
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address;
    if (!toAddress(path, address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // Bound in a folder of our own and then moved into place, so the socket
    // is never reachable before it is the user's alone.
    QByteArray folder =
        QFile::encodeName(QDir::cleanPath(QDir::tempPath()) + QStringLiteral("/taliron-XXXXXX"));
    sockaddr_un bound;
    bool ok = ::mkdtemp(folder.data()) != nullptr;
    const QByteArray temporary = folder + "/s";
    ok = ok && toAddress(QFile::decodeName(temporary), bound) &&
         ::bind(fd, reinterpret_cast<const sockaddr *>(&bound), sizeof bound) == 0 &&
         ::chmod(temporary.constData(), S_IRUSR | S_IWUSR) == 0 && ::listen(fd, 8) == 0;
    // A socket left behind by a copy that died would block the name.
    ok = ok && ::rename(temporary.constData(), encoded.constData()) == 0;
    ::unlink(temporary.constData());
    ::rmdir(folder.constData());
    if (!ok) {
        ::close(fd);
        return false;
    }
    server_ = fd;
    serverNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(serverNotifier_, &QSocketNotifier::activated, this, &TSingleInstance::onNewConnection);
    return true;
}

void TSingleInstance::onNewConnection() {
    for (;;) {
        const int fd = ::accept4(server_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        auto received = std::make_shared<QByteArray>();
        connect(notifier, &QSocketNotifier::activated, this,
                [this, fd, notifier, received] { onReadable(fd, notifier, received); });
    }
}

void TSingleInstance::onReadable(int fd, QSocketNotifier *notifier,
                                 const std::shared_ptr<QByteArray> &received) {
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (n > 0)
        received->append(buffer, qsizetype(n));
    // The request is whole when the later start hangs up; one too long for
    // a few files is not one of ours.
    if (n > 0 && received->size() <= kMaxRequest)
        return;
    // Only the one request is understood; anything else is dropped.
    const bool activate = n == 0 && received->startsWith(ActivateRequest);
    notifier->setEnabled(false);
    notifier->deleteLater();
    ::close(fd);
    if (!activate)
        return;
    emit activateRequested();
    QStringList files;
    for (const QByteArray &line : received->mid(ActivateRequest.size()).split('\n'))
        if (line.startsWith(kOpen))
            files << QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(kOpen.size())));
    if (!files.isEmpty())
        emit openRequested(files);
}
