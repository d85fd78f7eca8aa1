/*
 * Builds the question window on TMessageDialog with two buttons, each carrying its modal result,
 * and gives the initial focus to "Tak".
 */
#include "uikit/Potwierdzenie.h"

#include "widgets/VantelButton.h"

TPotwierdzenie::TPotwierdzenie(QWidget *owner) : TMessageDialog(owner, 177) {
    setObjectName(QStringLiteral("TPotwierdzenie"));
    ok_ = addButton(QStringLiteral("Tak"), mrOk);
    ok_->setObjectName(QStringLiteral("ok"));
    cancel_ = addButton(QStringLiteral("Nie"), mrCancel);
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setCancel(true); // Escape is "Nie"
    ok_->setFocus();
}
