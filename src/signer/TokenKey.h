#pragma once

#include <QByteArray>

// A private key that stays on its token: it signs, it is never read.
class TTokenKey {
public:
    virtual ~TTokenKey() = default;
    // RSASSA-PKCS#1 v1.5 with SHA-256 over data, made by the token.
    // Throws ECertRefused with the token's reason.
    virtual QByteArray signSha256(const QByteArray &data) = 0;
};
