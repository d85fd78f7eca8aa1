/*
 * Builds a question window whose two buttons end it as accepted or rejected, with the focus
 * starting on the accepting one.
 */
#include "shell/Potwierdzenie.h"

#include <QAbstractButton>

TPotwierdzenie::TPotwierdzenie(QWidget *owner) : TMessageDialog(owner, 177) {
    setObjectName(QStringLiteral("TPotwierdzenie"));
    ok_ = addButton(QStringLiteral("Tak"), QDialog::Accepted);
    ok_->setObjectName(QStringLiteral("ok"));
    cancel_ = addButton(QStringLiteral("Nie"), QDialog::Rejected);
    cancel_->setObjectName(QStringLiteral("cancel"));
    // Escape is QDialog's reject: the same as "Nie".
    ok_->setFocus();
}
