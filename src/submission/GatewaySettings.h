#pragma once

#include <QString>

class TPathInit;

// Where the gateways are and which keys and CA go with them: the section
// [Bramka] of ini/taliron.ini, overridden by TALIRON_GATEWAY_URL,
// TALIRON_GATEWAY_TEST_URL and TALIRON_GATEWAY_CA. Relative paths resolve
// against the program folder. The Ministry's hosts and the key files beside
// the program are the defaults. An installed program reads the user's
// taliron.ini over the one for every user, resolves against the user's data
// folder and looks the key files up in the order of TMinistryCerts.
// The limits of a request (seconds): in all
// (LimitCzasu, TALIRON_HTTP_TIMEOUT) and without a byte (LimitPrzestoju,
// TALIRON_HTTP_STALL); the upload of a part has its own total
// (LimitCzasuWysylki, TALIRON_HTTP_UPLOAD_TIMEOUT), long enough for 60 MB
// at 256 kbit/s. The signing library reads the same settings.
class TGatewaySettings {
public:
    // programFolder ends with "/".
    static TGatewaySettings load(const QString &programFolder);
    // The folders of a start, program folder or installed.
    static TGatewaySettings load(const TPathInit &paths);
    // The same from the folders themselves: the user's settings, those for
    // every user (empty: none), the user's data (relative paths, the user's
    // certificates) and what ships with the program.
    static TGatewaySettings load(const QString &iniFolder, const QString &systemFolder,
                                 const QString &dataFolder, const QString &shareFolder);

    static QString DefaultProductionUrl();
    static QString DefaultTestUrl();
    static QString SettingsFileName(); // "taliron.ini"

    // Base URL (scheme://host[:port], no trailing "/") of a gateway.
    QString baseUrl(bool test) const { return test ? testUrl : productionUrl; }
    // The Ministry's encryption certificate for a gateway (absolute path).
    QString keyFile(bool test) const { return test ? testKey : productionKey; }

    QString productionUrl;
    QString testUrl;
    QString caFile; // PEM bundle trusted besides the system's; empty: none
    QString productionKey;
    QString testKey;
    int requestTimeout = DefaultRequestTimeout;
    int stallTimeout = DefaultStallTimeout;
    int uploadTimeout = DefaultUploadTimeout;

    static constexpr int DefaultRequestTimeout = 300;
    static constexpr int DefaultStallTimeout = 60;
    static constexpr int DefaultUploadTimeout = 3600;
};
