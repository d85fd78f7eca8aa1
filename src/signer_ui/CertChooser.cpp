/*
 * Shows the certificates of one source in a table and unlocks the selected one with the password
 * typed below it. Row, `certs_` and `sources_` share one index, so the selected row leads to both
 * the certificate and the source that can open it. A file picked from disk becomes a further
 * source whose certificates are appended to the same lists. A refusal leaves the dialog open with
 * the reason shown; success stores the key and the password for the caller and accepts the dialog.
 */
#include "signer_ui/CertChooser.h"

#include "signer/Pkcs12Source.h"
#include "signer_ui/PasswordField.h"

#include <QBrush>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace PasswordField;

namespace {

const QColor kExpired(PasswordField::ErrorColour);

// An invalid date gives an empty cell.
QString dateText(const QDateTime &t) {
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

} // namespace

TCertChooser::TCertChooser(const TCertSource &source, const QString &storeFolder, QWidget *parent)
    : QDialog(parent), source_(source) {
    setWindowTitle(QStringLiteral("Wybór certyfikatu do podpisu"));
    setModal(true);
    resize(760, 360);

    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral("Certyfikaty z folderu: %1").arg(storeFolder), this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("certyfikaty"));
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setHeaderLabels({QStringLiteral("Wystawiony dla"), QStringLiteral("Wystawca"),
                            QStringLiteral("Numer seryjny"), QStringLiteral("Ważny od"),
                            QStringLiteral("Ważny do"), QStringLiteral("Nośnik")});
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(list_, 1);

    passwordLabel_ = new QLabel(QStringLiteral("Hasło do certyfikatu:"), this);
    passwordLabel_->setObjectName(QStringLiteral("etykietaHasla"));
    passwordEdit_ = passwordField(this);
    passwordLabel_->setBuddy(passwordEdit_);
    layout->addWidget(passwordLabel_);
    layout->addWidget(passwordEdit_);
    error_ = errorLabel(this);
    layout->addWidget(error_);

    auto *buttons = new QDialogButtonBox(this);
    chooseButton_ = buttons->addButton(QStringLiteral("Wybierz"), QDialogButtonBox::AcceptRole);
    chooseButton_->setObjectName(QStringLiteral("wybierz"));
    QPushButton *cancel = buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("anuluj"));
    QPushButton *fromFile =
        buttons->addButton(QStringLiteral("Z innego pliku…"), QDialogButtonBox::ActionRole);
    fromFile->setObjectName(QStringLiteral("zPliku"));
    // Qt makes buttons in a dialog auto-default, so without this the button would take over Enter
    // whenever it has the focus.
    fromFile->setAutoDefault(false);
    connect(fromFile, &QPushButton::clicked, this, [this] { chooseFile(); });
    // The default picker, which `setFilePicker()` replaces. It returns an empty string when the
    // user cancels, and `chooseFile()` then does nothing.
    picker_ = [](QWidget *owner) {
        return QFileDialog::getOpenFileName(owner, QStringLiteral("Plik certyfikatu"), QDir::homePath(),
                                            QStringLiteral("Certyfikaty (*.p12 *.pfx);;Wszystkie pliki (*)"));
    };
    layout->addWidget(buttons);

    connect(chooseButton_, &QPushButton::clicked, this, [this] { choose(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] {
        error_->hide();
        updateButtons();
    });
    // A double click only moves to the password field; unlocking still goes through `choose()`.
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { passwordEdit_->setFocus(); });
    chooseButton_->setDefault(true); // Enter in the password field chooses

    // Filled after the signals are connected, so selecting the first row below already sets the
    // label to password or PIN.
    certs_ = source_.certificates();
    for (int i = 0; i < certs_.size(); ++i)
        sources_ << &source_;
    fill();
    if (certs_.isEmpty()) {
        showError(error_, passwordEdit_,
                  QStringLiteral("W folderze nie ma plików certyfikatów (*.p12, *.pfx), a na podłączonych "
                                 "kartach i tokenach nie ma certyfikatu do podpisu. Umieść w folderze plik "
                                 "certyfikatu z kluczem prywatnym, wybierz go „Z innego pliku…” albo "
                                 "podłącz kartę."));
    } else {
        list_->setCurrentItem(list_->topLevelItem(0));
        passwordEdit_->setFocus();
    }
    // With an empty list no selection signal comes, and this call is what disables "Wybierz".
    updateButtons();
}

// The password is wiped with the dialog, so a caller who needs it longer must take its own copy
// first.
TCertChooser::~TCertChooser() {
    signer::wipe(password_);
}

// Rebuilds the table from `certs_` in the same order, with no sorting, because the other methods
// use the row number as the index into `certs_` and `sources_`. Clearing drops the selection, so
// callers select a row again afterwards.
void TCertChooser::fill() {
    list_->clear();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const TCertInfo &c : std::as_const(certs_)) {
        auto *item = new QTreeWidgetItem(list_);
        // Only the label of a locked certificate is shown until its password is given, so the date
        // cells stay empty and no expiry mark is set.
        if (c.locked) {
            item->setText(0, c.label);
            item->setText(1, QStringLiteral("(szczegóły po podaniu hasła)"));
            item->setText(5, c.label);
            continue;
        }
        const bool expired = c.hasExpired(now);
        item->setText(0, c.subject);
        item->setText(1, c.issuer);
        item->setText(2, c.serial);
        item->setText(3, dateText(c.notBefore));
        // An end date of 2024-03-01 that has passed reads "2024-03-01 (wygasł)". The row is
        // coloured as well but can still be selected.
        item->setText(4, expired ? dateText(c.notAfter) + QStringLiteral(" (wygasł)") : dateText(c.notAfter));
        item->setText(5, c.token.isEmpty() ? c.label : QStringLiteral("token „%1”").arg(c.token));
        item->setToolTip(0, c.label);
        if (expired)
            for (int col = 0; col < item->columnCount(); ++col)
                item->setForeground(col, QBrush(kExpired));
    }
}

void TCertChooser::updateButtons() {
    chooseButton_->setEnabled(list_->currentItem() != nullptr);
    // -1 when nothing is selected, which the range check turns into an empty token name and so the
    // plain password label.
    const int row = list_->indexOfTopLevelItem(list_->currentItem());
    const QString token = row >= 0 && row < certs_.size() ? certs_[row].token : QString();
    passwordLabel_->setText(token.isEmpty() ? QStringLiteral("Hasło do certyfikatu:")
                                            : QStringLiteral("PIN tokenu „%1”:").arg(token));
}

// Opens the selected certificate with the source it came from. The dialog is accepted only after
// `open()` has succeeded, so an accepted dialog has its key in `chosen_`.
void TCertChooser::choose() {
    const int row = list_->indexOfTopLevelItem(list_->currentItem());
    if (row < 0 || row >= certs_.size())
        return;
    QByteArray password = takePassword(passwordEdit_);
    try {
        TSigningKey key = sources_.value(row, &source_)->open(certs_[row], password);
        certs_[row] = key.info; // details of a locked one, now known
        chosen_ = std::move(key);
        signer::wipe(password_);
        password_ = password;
        accept();
    } catch (const ECertRefused &e) {
        signer::wipe(password);
        showError(error_, passwordEdit_, e.why());
    }
}

void TCertChooser::chooseFile() {
    const QString path = picker_ ? picker_(this) : QString();
    if (path.isEmpty())
        return;
    // The path must match a listed location exactly. The existing row is then selected instead of
    // adding the certificate twice.
    for (int i = 0; i < certs_.size(); ++i)
        if (certs_[i].location == path) { // offered already
            list_->setCurrentItem(list_->topLevelItem(i));
            passwordEdit_->setFocus();
            return;
        }
    auto file = std::make_unique<TPkcs12Source>(TPkcs12Source::file(path));
    const QList<TCertInfo> found = file->certificates();
    if (found.isEmpty()) {
        showError(error_, passwordEdit_,
                  QStringLiteral("Plik %1 nie jest plikiem certyfikatu PKCS#12 (*.p12, *.pfx).")
                      .arg(QFileInfo(path).fileName()));
        return;
    }
    // Index of the first row to be added: with 3 certificates listed it is 3, the fourth row,
    // which is selected after the refill.
    const int first = int(certs_.size());
    for (const TCertInfo &c : found) {
        certs_ << c;
        sources_ << file.get();
    }
    // `sources_` holds plain pointers to these objects. Moving the `unique_ptr` or growing the
    // vector does not move the object itself, so they stay valid as long as `files_` keeps it.
    files_.push_back(std::move(file));
    fill();
    error_->hide();
    list_->setCurrentItem(list_->topLevelItem(first));
    passwordEdit_->setFocus();
    updateButtons();
}
