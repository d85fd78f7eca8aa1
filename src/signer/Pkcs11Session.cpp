/*
 * Wraps one PKCS#11 session: searches, attribute reads and login all go through the handle the
 * constructor opens. Failed searches and reads come back as empty results or a marker value, while
 * login hands its code to the caller. On a token that requires login, private keys may be found
 * only after it.
 */
#include "signer/Pkcs11Session.h"

#include "signer/CertRefused.h"

#include <cstring>

TPkcs11Session::TPkcs11Session(CK_FUNCTION_LIST *fn, CK_SLOT_ID slot) : fn_(fn), slot_(slot) {
    const CK_RV rv = fn_->C_OpenSession(slot_, CKF_SERIAL_SESSION, nullptr, nullptr, &handle_);
    // A throw here skips the destructor, so a handle that was never opened is not closed.
    if (rv != CKR_OK)
        throw ECertRefused(
            QStringLiteral("Nie można połączyć się z tokenem (kod 0x%1). Sprawdź, czy karta jest w czytniku.")
                .arg(qulonglong(rv), 0, 16));
}

TPkcs11Session::~TPkcs11Session() {
    if (loggedIn_)
        fn_->C_Logout(handle_);
    fn_->C_CloseSession(handle_);
}

QList<CK_OBJECT_HANDLE> TPkcs11Session::find(CK_OBJECT_CLASS cls, const QByteArray *id) const {
    CK_ATTRIBUTE query[2] = {{CKA_CLASS, &cls, sizeof cls}, {CKA_ID, nullptr, 0}};
    CK_ULONG count = 1;
    if (id) {
        query[1].pValue = const_cast<char *>(id->constData());
        query[1].ulValueLen = CK_ULONG(id->size());
        count = 2;
    }
    QList<CK_OBJECT_HANDLE> found;
    if (fn_->C_FindObjectsInit(handle_, query, count) != CKR_OK)
        return found;
    CK_OBJECT_HANDLE batch[32];
    CK_ULONG n = 0;
    // Handles come in batches of up to 32: 70 matches take batches of 32, 32 and 6, then a call
    // that returns none. All are collected first, so a caller can start another search while
    // walking the list.
    while (fn_->C_FindObjects(handle_, batch, 32, &n) == CKR_OK && n > 0)
        for (CK_ULONG i = 0; i < n; ++i)
            found.append(batch[i]);
    fn_->C_FindObjectsFinal(handle_);
    return found;
}

QByteArray TPkcs11Session::attribute(CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type) const {
    // The first call, with a null buffer, only asks for the length; the second fills a buffer of
    // that size. Lengths above 1 MiB are refused before allocating.
    CK_ATTRIBUTE a{type, nullptr, 0};
    if (fn_->C_GetAttributeValue(handle_, object, &a, 1) != CKR_OK ||
        a.ulValueLen == CK_UNAVAILABLE_INFORMATION || a.ulValueLen > (1u << 20))
        return {};
    QByteArray value(qsizetype(a.ulValueLen), '\0');
    a.pValue = value.data();
    if (fn_->C_GetAttributeValue(handle_, object, &a, 1) != CKR_OK)
        return {};
    value.resize(qsizetype(a.ulValueLen));
    return value;
}

bool TPkcs11Session::flag(CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type) const {
    const QByteArray v = attribute(object, type);
    return v.size() == sizeof(CK_BBOOL) && v[0] != 0;
}

CK_ULONG TPkcs11Session::number(CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type) const {
    const QByteArray v = attribute(object, type);
    CK_ULONG n = CK_UNAVAILABLE_INFORMATION;
    // A value of another size leaves the marker in place. memcpy avoids reading a CK_ULONG from
    // bytes that may be unaligned.
    if (v.size() == sizeof n)
        std::memcpy(&n, v.constData(), sizeof n);
    return n;
}

CK_RV TPkcs11Session::login(CK_USER_TYPE user, const QByteArray *pin) {
    CK_UTF8CHAR *p = pin ? reinterpret_cast<CK_UTF8CHAR *>(const_cast<char *>(pin->constData())) : nullptr;
    const CK_RV rv = fn_->C_Login(handle_, user, p, pin ? CK_ULONG(pin->size()) : 0);
    // A login that existed already is reported as success but not recorded, so the destructor
    // leaves it alone.
    if (rv == CKR_OK && user == CKU_USER)
        loggedIn_ = true;
    return rv == CKR_USER_ALREADY_LOGGED_IN ? CKR_OK : rv;
}
