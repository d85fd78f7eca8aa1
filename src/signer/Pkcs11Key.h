#pragma once

#include "signer/Pkcs11Modules.h"
#include "signer/Pkcs11Session.h"
#include "signer/TokenKey.h"

#include <QString>

#include <memory>

// A private key on a PKCS#11 token, in a session logged in with the PIN.
// The PIN is kept only for a key that asks for it again at each signature
// (CKA_ALWAYS_AUTHENTICATE, common on qualified signature cards), and
// wiped with the object.
class TPkcs11Key : public TTokenKey {
public:
    TPkcs11Key(std::shared_ptr<TPkcs11Modules> modules, std::unique_ptr<TPkcs11Session> session,
               CK_OBJECT_HANDLE key, const QString &tokenLabel, const QByteArray &pin);
    ~TPkcs11Key() override;

    QByteArray signSha256(const QByteArray &data) override;

private:
    std::shared_ptr<TPkcs11Modules> modules_; // first in, last out: the session needs them
    std::unique_ptr<TPkcs11Session> session_;
    CK_OBJECT_HANDLE key_;
    QString token_;
    QByteArray pin_;
    bool alwaysAuthenticate_;
};
