#pragma once

#include "signer/Pkcs11Source.h"
#include "signer/Pkcs12Source.h"

// What the chooser offers: the PKCS#12 files of the store folder, then the
// certificates on the tokens.
class TCertSources : public TCertSource {
public:
    TCertSources(TPkcs12Source files, const QString &extraModule);

    QList<TCertInfo> certificates() const override;
    TSigningKey open(const TCertInfo &cert, const QByteArray &secret) const override;

    const TPkcs11Source &tokens() const { return tokens_; }

private:
    TPkcs12Source files_;
    TPkcs11Source tokens_;
};
