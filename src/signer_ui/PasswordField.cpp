/*
 * Builds the widgets that password dialogs share and takes the typed secret out of them. The error
 * line starts hidden and appears with the first showError, which also returns the focus to the
 * emptied field.
 */
#include "signer_ui/PasswordField.h"

#include <QLabel>
#include <QLineEdit>

namespace PasswordField {

QLabel *errorLabel(QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("blad"));
    label->setWordWrap(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, ErrorColour);
    label->setPalette(pal);
    label->hide();
    return label;
}

QLineEdit *passwordField(QWidget *parent) {
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("haslo"));
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

void showError(QLabel *label, QLineEdit *edit, const QString &text) {
    label->setText(text);
    label->show();
    edit->clear();
    edit->setFocus();
}

QByteArray takePassword(QLineEdit *edit) {
    // Copied before the field is cleared; wiping the returned bytes is the caller's task.
    QByteArray bytes = edit->text().toUtf8();
    edit->clear();
    return bytes;
}

} // namespace PasswordField
