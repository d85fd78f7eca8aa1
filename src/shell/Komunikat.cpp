/*
 * Builds a message window with a single button that accepts, answers to Enter and has the focus.
 */
#include "shell/Komunikat.h"

#include "shell/ShellButton.h"

#include <QAbstractButton>

TKomunikat::TKomunikat(QWidget *owner) : TMessageDialog(owner, 198) {
    setObjectName(QStringLiteral("TKomunikat"));
    ok_ = addButton(QStringLiteral("Zamkij"), QDialog::Accepted);
    ok_->setObjectName(QStringLiteral("ok"));
    setDefaultShellButton(ok_);
    ok_->setFocus();
}
