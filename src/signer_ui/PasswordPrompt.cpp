/*
 * Asks for the password or token PIN of one certificate and opens its key before the dialog
 * closes. The default button leads to tryPassword, which empties the field and hands the secret to
 * the source. An opened key is stored and the dialog accepted; a refusal is shown and the dialog
 * stays for another try. The source is held by reference and must outlive the dialog.
 */
#include "signer_ui/PasswordPrompt.h"

#include "signer_ui/PasswordField.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace PasswordField;

TPasswordPrompt::TPasswordPrompt(const TCertSource &source, const TCertInfo &cert, QWidget *parent)
    : QDialog(parent), source_(source), cert_(cert) {
    const bool onToken = !cert.token.isEmpty();
    setWindowTitle(onToken ? QStringLiteral("PIN tokenu") : QStringLiteral("Hasło do certyfikatu"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    // A locked certificate is named by its label alone; otherwise the line reads like "subject
    // (issuer), plik label".
    const QString who =
        cert.locked ? cert.label
                    : cert.subject + QStringLiteral(" (") + cert.issuer +
                          (onToken ? QStringLiteral("), token ") : QStringLiteral("), plik ")) + cert.label;
    layout->addWidget(new QLabel((onToken ? QStringLiteral("Podaj PIN tokenu do podpisu:\n%1")
                                          : QStringLiteral("Podaj hasło do certyfikatu do podpisu:\n%1"))
                                     .arg(who),
                                 this));
    passwordEdit_ = passwordField(this);
    layout->addWidget(passwordEdit_);
    error_ = errorLabel(this);
    layout->addWidget(error_);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("Podpisz"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("wybierz"));
    QPushButton *cancel = buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("anuluj"));
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { tryPassword(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    ok->setDefault(true);
    passwordEdit_->setFocus();
}

void TPasswordPrompt::tryPassword() {
    QByteArray password = takePassword(passwordEdit_);
    try {
        // accept() is reached only after open() has returned, so an accepted dialog holds a key.
        // The password is wiped on success and on refusal alike.
        unlocked_ = source_.open(cert_, password);
        signer::wipe(password);
        accept();
    } catch (const ECertRefused &e) {
        signer::wipe(password);
        showError(error_, passwordEdit_, e.why());
    }
}
