#pragma once

#include <p11-kit/pkcs11.h>

#include <QByteArray>
#include <QList>

// One read-only session with a token, closed (and logged out) when the
// object goes.
class TPkcs11Session {
public:
    // Throws ECertRefused when the token cannot be reached.
    TPkcs11Session(CK_FUNCTION_LIST *fn, CK_SLOT_ID slot);
    ~TPkcs11Session();
    TPkcs11Session(const TPkcs11Session &) = delete;
    TPkcs11Session &operator=(const TPkcs11Session &) = delete;

    CK_FUNCTION_LIST *fn() const { return fn_; }
    CK_SLOT_ID slot() const { return slot_; }
    CK_SESSION_HANDLE handle() const { return handle_; }

    // Objects of this class, with this CKA_ID when id is not null.
    QList<CK_OBJECT_HANDLE> find(CK_OBJECT_CLASS cls, const QByteArray *id = nullptr) const;
    // One attribute's bytes; empty when the token does not tell it.
    QByteArray attribute(CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type) const;
    bool flag(CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type) const;
    CK_ULONG number(CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type) const;

    // C_Login as the user (pin null: the token's own PIN pad). Logged in
    // already counts as done.
    CK_RV login(CK_USER_TYPE user, const QByteArray *pin);

private:
    CK_FUNCTION_LIST *fn_;
    CK_SLOT_ID slot_;
    CK_SESSION_HANDLE handle_ = CK_INVALID_HANDLE;
    bool loggedIn_ = false;
};
