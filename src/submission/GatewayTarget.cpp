/*
 * Turns the choice of gateway into Polish warning texts, which are empty when a send is a real
 * filing. The constructor takes the configured address and the built-in default for the same mode
 * and keeps a flag for whether the two differ once normalised. That flag and the test flag pick
 * the wording in both text methods, so the window title and the send view agree.
 */
#include "submission/GatewayTarget.h"

#include <QUrl>

namespace {
// The address as the user reads it: host and port.
QString hostOf(const QString &url) {
    const QUrl u(url);
    // Text without a host, such as "localhost:8080", which QUrl reads as scheme and path, is shown
    // whole instead of as an empty name.
    if (u.host().isEmpty())
        return url;
    return u.port() > 0 ? u.host() + QLatin1Char(':') + QString::number(u.port()) : u.host();
}

// Scheme, host, port and path, compared without regard to case, default
// port or a trailing "/".
QString canonical(const QString &url) {
    const QUrl u(url.trimmed());
    const QString scheme = u.scheme().toLower();
    QString path = u.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return scheme + QStringLiteral("://") + u.host().toLower() + QLatin1Char(':') +
           QString::number(u.port(scheme == QLatin1String("http") ? 80 : 443)) + path;
}
} // namespace

TGatewayTarget::TGatewayTarget(const TGatewaySettings &settings, bool test)
    : test_(test), url_(settings.baseUrl(test)),
      defaultUrl_(test ? TGatewaySettings::DefaultTestUrl() : TGatewaySettings::DefaultProductionUrl()) {
    otherAddress_ = canonical(url_) != canonical(defaultUrl_);
}

QString TGatewayTarget::titleNote() const {
    if (isFiling())
        return QString();
    // Past the filing check, a default address can only mean the test gateway.
    if (!otherAddress_)
        return QStringLiteral("WYSYŁKA TESTOWA");
    const QString where = QStringLiteral("bramka %1").arg(hostOf(url_));
    return test_ ? QStringLiteral("WYSYŁKA TESTOWA – ") + where
                 : where + QStringLiteral(" zamiast bramki Ministerstwa Finansów");
}

QString TGatewayTarget::banner() const {
    if (isFiling())
        return QString();
    if (!otherAddress_)
        return QStringLiteral("WYSYŁKA TESTOWA: dokumenty trafiają na bramkę testową Ministerstwa Finansów "
                              "(%1) i nie są składane. Odznacz „Wysyłka Testowa”, aby je złożyć.")
            .arg(hostOf(url_));
    if (test_)
        return QStringLiteral("WYSYŁKA TESTOWA na bramkę pod adresem %1 – to nie jest bramka Ministerstwa "
                              "Finansów; dokumenty nie są składane. Odznacz „Wysyłka Testowa”, aby je "
                              "złożyć.")
            .arg(url_);
    // Both values go in with one arg() call: with chained calls, a "%2F" inside the address would
    // be taken for the second marker.
    return QStringLiteral(
               "Uwaga: wysyłka idzie pod adres %1, a nie na bramkę produkcyjną Ministerstwa Finansów "
               "(%2); sprawdź ustawienie Produkcja w grupie [Bramka] pliku taliron.ini "
               "i zmienną TALIRON_GATEWAY_URL.")
        .arg(url_, hostOf(defaultUrl_));
}
