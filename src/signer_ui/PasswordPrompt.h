#pragma once

#include "signer/CertSource.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;

// Asks for the password of one certificate at signing time, checking it
// at once; a wrong one is said and asked again. Empty optional: cancelled.
class TPasswordPrompt : public QDialog {
public:
    TPasswordPrompt(const TCertSource &source, const TCertInfo &cert, QWidget *parent = nullptr);

    std::optional<TSigningKey> &unlocked() { return unlocked_; }

private:
    void tryPassword();

    const TCertSource &source_;
    TCertInfo cert_;
    QLineEdit *passwordEdit_;
    QLabel *error_;
    std::optional<TSigningKey> unlocked_;
};
