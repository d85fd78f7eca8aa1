#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// HTTPS on libcurl with the gateway's rules: certificate verification
// always on, the settings' CA bundle trusted besides the system's, a
// connect timeout, a stall limit, a cap on the answer's size, http and
// https only, redirects followed only by GET and only to the same host.
class THttpsClient {
public:
    struct Answer {
        bool answered = false; // false: no connection, TLS failure, timeout, cap
        long status = 0;
        QByteArray body;
    };
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    static constexpr long kConnectTimeoutSec = 30;
    static constexpr long kStallSec = 60; // under 1 byte/s for this long ends the transfer
    static constexpr qint64 kMaxAnswer = 32 << 20;

    explicit THttpsClient(const QString &caBundle);
    ~THttpsClient();
    THttpsClient(const THttpsClient &) = delete;
    THttpsClient &operator=(const THttpsClient &) = delete;

    Answer get(const QByteArray &url) const;
    Answer post(const QByteArray &url, const QByteArray &body, const QByteArray &contentType) const;
    // The file's bytes as the body, read as they go.
    Answer putFile(const QByteArray &url, const QString &file, const Headers &headers) const;

private:
    QByteArray caPem_;
};
