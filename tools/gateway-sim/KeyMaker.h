#pragma once

#include <QString>

// Creates a keys folder: the gateway's encryption pair (gateway-key.pem,
// gateway-cert.pem), a signing certificate with its password (signer.p12,
// signer.pass), a CA of its own (ca.pem) and a TLS pair for localhost and
// 127.0.0.1 (tls-cert.pem, tls-key.pem) issued by that CA.
class KeyMaker {
public:
    // False with the reason in *why; files already there are never replaced.
    static bool make(const QString &folder, QString *why);

    static QStringList fileNames();
};
