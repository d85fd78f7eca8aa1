#pragma once

#include "signer/CertSource.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// The certificate chooser: the certificates of a source with subject,
// issuer, serial number, validity and where they lie (file or token),
// expired ones marked; the user picks one and types its password or the
// token's PIN. "Wybierz" unlocks the certificate and checks
// it; a refusal is shown in the dialog, which stays open.
//
// Child names for tests: "certyfikaty" (the list), "haslo", "etykietaHasla",
// "blad" (the refusal text), "wybierz", "anuluj".
class TCertChooser : public QDialog {
public:
    TCertChooser(const TCertSource &source, const QString &storeFolder, QWidget *parent = nullptr);
    ~TCertChooser() override;

    // After acceptance: the unlocked certificate and the password typed.
    std::optional<TSigningKey> &chosen() { return chosen_; }
    QByteArray &password() { return password_; }

private:
    void fill();
    void choose();
    void updateButtons();

    const TCertSource &source_;
    QList<TCertInfo> certs_;
    QTreeWidget *list_;
    QLabel *passwordLabel_;
    QLineEdit *passwordEdit_;
    QLabel *error_;
    QPushButton *chooseButton_;
    std::optional<TSigningKey> chosen_;
    QByteArray password_;
};
