#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// HTTPS on libcurl with the gateway's rules: https only, certificate
// verification always on, the settings' CA bundle trusted besides the
// system's, a connect timeout, a stall limit and a total limit per request,
// a cap on the answer's size, redirects followed only by GET and only to
// the same scheme, host and port.
class THttpsClient {
public:
    struct Answer {
        bool answered = false; // false: no connection, TLS failure, timeout, cap
        long status = 0;
        QByteArray body;
    };
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    static constexpr long kConnectTimeoutSec = 30;
    static constexpr qint64 kMaxAnswer = 32 << 20;

    struct Limits {
        long total = 300;        // seconds for a whole request
        long stall = 60;         // under 1 byte/s for this long ends the transfer
        long uploadTotal = 3600; // seconds for a whole upload (putFile)
    };

    explicit THttpsClient(const QString &caBundle);
    THttpsClient(const QString &caBundle, const Limits &limits);
    ~THttpsClient();
    THttpsClient(const THttpsClient &) = delete;
    THttpsClient &operator=(const THttpsClient &) = delete;

    Answer get(const QByteArray &url) const;
    Answer post(const QByteArray &url, const QByteArray &body, const QByteArray &contentType) const;
    // The file's bytes as the body, read as they go.
    Answer putFile(const QByteArray &url, const QString &file, const Headers &headers) const;

    // A redirect from one address to the other may be followed.
    static bool mayFollow(const QByteArray &from, const QByteArray &to);

private:
    QByteArray caPem_;
    Limits limits_;
};
