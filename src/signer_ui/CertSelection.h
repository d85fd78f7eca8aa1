#pragma once

#include "signer/CertSource.h"
#include "signer/SignerSettings.h"

#include <optional>

// The choice of a signing certificate and, at signing time, its key:
// the certificate or token the settings name (no dialog), else the store
// folder and the tokens through the chooser.
class TCertSelection {
public:
    explicit TCertSelection(const TSignerSettings &settings);

    // The chooser's answer ("thumbprint#subject#issuer..."), empty when
    // nothing was chosen. Remembers the choice for this run of the program.
    QString select();

    // The thumbprint chosen last in this run; empty when none.
    static QByteArray lastChosen();

    // The key of the certificate with this thumbprint. status receives a
    // VantelSignStatus when there is none: no such certificate or the
    // password question cancelled (NO_CERTIFICATE), or a refusal
    // (E_CERTIFICATE, told on stderr).
    std::optional<TSigningKey> keyFor(const QByteArray &thumbprint, int &status);

private:
    bool hasConfigured() const;
    std::optional<TSigningKey> openConfigured();
    std::optional<TSigningKey> openConfiguredToken();
    std::optional<TSigningKey> unlockWithPrompt(const TCertInfo &cert, int &status);
    std::optional<TSigningKey> openWith(const TCertInfo &cert, const QByteArray &secret);
    void remember(const TSigningKey &key);

    TSignerSettings settings_;
};
