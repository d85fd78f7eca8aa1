#pragma once

#include "signer/CertSource.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// The certificate chooser: the certificates of a source with subject,
// issuer, serial number, validity and where they lie (file or token),
// expired ones marked; the user picks one and types its password or the
// token's PIN. "Wybierz" unlocks the certificate and checks
// it; a refusal is shown in the dialog, which stays open. "Z innego
// pliku…" adds the certificate of a file anywhere on the disk.
//
// Child names for tests: "certyfikaty" (the list), "haslo", "etykietaHasla",
// "blad" (the refusal text), "wybierz", "anuluj", "zPliku".
class TCertChooser : public QDialog {
public:
    TCertChooser(const TCertSource &source, const QString &storeFolder, QWidget *parent = nullptr);
    ~TCertChooser() override;

    // After acceptance: the unlocked certificate and the password typed.
    std::optional<TSigningKey> &chosen() { return chosen_; }
    QByteArray &password() { return password_; }

    // Asks for a certificate file outside the folder; empty: cancelled.
    using FilePicker = std::function<QString(QWidget *owner)>;
    void setFilePicker(FilePicker picker) { picker_ = std::move(picker); }

private:
    void fill();
    void choose();
    void chooseFile();
    void updateButtons();

    const TCertSource &source_;
    QList<TCertInfo> certs_;
    // Which source each certificate came from: the folder's, or a file's.
    QList<const TCertSource *> sources_;
    std::vector<std::unique_ptr<TCertSource>> files_;
    FilePicker picker_;
    QTreeWidget *list_;
    QLabel *passwordLabel_;
    QLineEdit *passwordEdit_;
    QLabel *error_;
    QPushButton *chooseButton_;
    std::optional<TSigningKey> chosen_;
    QByteArray password_;
};
