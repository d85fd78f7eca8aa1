#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

// The password field and its error line, as the certificate chooser and the
// password prompt show them.
namespace PasswordField {
inline const QColor ErrorColour(170, 20, 20);

QLabel *errorLabel(QWidget *parent);
QLineEdit *passwordField(QWidget *parent);
// Says what was wrong and empties the field for another try.
void showError(QLabel *label, QLineEdit *edit, const QString &text);
// The typed password as bytes; the field is emptied at once.
QByteArray takePassword(QLineEdit *edit);
} // namespace PasswordField
