#pragma once

#include "signer/CertSource.h"

#include <memory>
#include <optional>

class TPkcs11Modules;

// Certificates on PKCS#11 tokens (smart cards, cloud signatures): those of
// every module p11-kit knows and of the one the settings name. A
// certificate is offered when its private key (same CKA_ID) is on the
// token, or may be there behind the PIN; CA certificates are not. The PIN
// unlocks the key, which never leaves the token.
class TPkcs11Source : public TCertSource {
public:
    // extraModule: a module path or name besides p11-kit's; empty: none.
    explicit TPkcs11Source(const QString &extraModule);
    ~TPkcs11Source() override;

    QList<TCertInfo> certificates() const override;
    TSigningKey open(const TCertInfo &cert, const QByteArray &pin) const override;

    // The certificate chosen without a dialog on the token with this label:
    // its only one, else the first within its validity and fit for signing,
    // else the first. Throws ECertRefused when there is none.
    TCertInfo chooseOn(const QString &tokenLabel) const;

    // Why the module of the settings could not be used; empty when it could.
    QString problem() const;

    static bool isTokenLocation(const QString &location);
    // The token's label in a location of this source.
    static QString tokenOf(const QString &location);
    // The first line of a PIN file, without its line end; throws ECertRefused.
    static QByteArray readPinFile(const QString &path);

private:
    std::shared_ptr<TPkcs11Modules> modules() const;

    QString extraModule_;
    mutable std::shared_ptr<TPkcs11Modules> modules_;
};
