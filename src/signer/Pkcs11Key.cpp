/*
 * Makes RSA signatures over SHA-256 with a key that stays on a PKCS#11 token. The constructor
 * finds out whether the key wants a login for every signature and keeps the PIN just in that case;
 * signSha256 picks a mechanism, starts the operation, logs in again if needed and signs. A failure
 * in one of these three calls becomes ECertRefused with the token's label and the code.
 */
#include "signer/Pkcs11Key.h"

#include "signer/CertRefused.h"
#include "signer/OpenSslPtr.h"

namespace {

// DER of DigestInfo for SHA-256 up to the digest itself (RFC 8017, 9.2).
const QByteArray kSha256DigestInfo = QByteArray::fromHex("3031300d060960864801650304020105000420");

bool hasMechanism(CK_FUNCTION_LIST *fn, CK_SLOT_ID slot, CK_MECHANISM_TYPE type) {
    CK_MECHANISM_INFO info{};
    // A failed query counts as unsupported, which leads signSha256 to hash the data itself.
    return fn->C_GetMechanismInfo(slot, type, &info) == CKR_OK && (info.flags & CKF_SIGN);
}

} // namespace

TPkcs11Key::TPkcs11Key(std::shared_ptr<TPkcs11Modules> modules, std::unique_ptr<TPkcs11Session> session,
                       CK_OBJECT_HANDLE key, const QString &tokenLabel, const QByteArray &pin)
    : modules_(std::move(modules)), session_(std::move(session)), key_(key), token_(tokenLabel) {
    alwaysAuthenticate_ = session_->flag(key_, CKA_ALWAYS_AUTHENTICATE);
    // Built from pointer and size to get a buffer of its own: the destructor wipes in place and
    // would otherwise clear the caller's PIN too.
    if (alwaysAuthenticate_)
        pin_ = QByteArray(pin.constData(), pin.size());
}

TPkcs11Key::~TPkcs11Key() {
    signer::wipe(pin_);
}

QByteArray TPkcs11Key::signSha256(const QByteArray &data) {
    CK_FUNCTION_LIST *fn = session_->fn();
    // Many cards hash nothing themselves: the digest and its DigestInfo are
    // made here and the card only pads and signs.
    QByteArray input;
    CK_MECHANISM mech{CKM_SHA256_RSA_PKCS, nullptr, 0};
    if (hasMechanism(fn, session_->slot(), CKM_SHA256_RSA_PKCS)) {
        input = data;
    } else {
        mech.mechanism = CKM_RSA_PKCS;
        // 19 bytes of prefix and 32 of digest, so the token gets 51 bytes whatever the size of
        // data.
        input = kSha256DigestInfo + signer::digest(EVP_sha256(), data);
    }
    CK_RV rv = fn->C_SignInit(session_->handle(), &mech, key_);
    // This login belongs to the started operation, so it has to stand between C_SignInit and
    // C_Sign.
    if (rv == CKR_OK && alwaysAuthenticate_)
        rv = session_->login(CKU_CONTEXT_SPECIFIC, pin_.isEmpty() ? nullptr : &pin_);
    if (rv != CKR_OK)
        throw ECertRefused(
            QStringLiteral("Token „%1” odmówił podpisu (kod 0x%2).").arg(token_).arg(qulonglong(rv), 0, 16));
    QByteArray signature(1024, '\0'); // RSA up to 8192 bits
    CK_ULONG len = CK_ULONG(signature.size());
    // len goes in as the buffer's capacity and comes back as the signature's length: 256 for a
    // 2048-bit key.
    rv = fn->C_Sign(session_->handle(), reinterpret_cast<CK_BYTE *>(input.data()), CK_ULONG(input.size()),
                    reinterpret_cast<CK_BYTE *>(signature.data()), &len);
    if (rv != CKR_OK)
        throw ECertRefused(QStringLiteral("Token „%1” nie złożył podpisu (kod 0x%2).")
                               .arg(token_)
                               .arg(qulonglong(rv), 0, 16));
    signature.resize(qsizetype(len));
    return signature;
}
