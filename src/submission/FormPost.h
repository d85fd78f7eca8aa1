#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// One HTTPS POST of a form body (application/x-www-form-urlencoded) on
// libcurl: https only, certificate verification on, the system's CAs plus
// an optional PEM bundle, a Content-Length, no redirects, an overall
// timeout, a stall limit and a cap on the answer's size. Blocking; safe to
// use from any thread.
class TFormPost {
public:
    struct Result {
        bool completed = false; // an HTTP answer came back (any status)
        long status = 0;
        QByteArray body;
        QString error; // why it did not complete
    };

    // name=value pairs joined by "&", each part percent-encoded.
    static QByteArray EncodeForm(const QList<QPair<QString, QString>> &fields);

    // stallSeconds: under 1 byte/s for this long ends the exchange.
    static Result Post(const QString &url, const QByteArray &body, const QString &caFile, int timeoutSeconds,
                       int stallSeconds = 60);

    static constexpr qsizetype MaxAnswer = 1 << 20;
};
