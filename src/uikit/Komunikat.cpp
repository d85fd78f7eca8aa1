/*
 * Builds the plain message window from the shared base, with one default button that also gets the
 * focus.
 */
#include "uikit/Komunikat.h"

#include "widgets/VantelButton.h"

TKomunikat::TKomunikat(QWidget *owner) : TMessageDialog(owner, 198) {
    setObjectName(QStringLiteral("TKomunikat"));
    ok_ = addButton(QStringLiteral("Zamknij"), mrOk);
    ok_->setObjectName(QStringLiteral("ok"));
    ok_->setDefault(true);
    ok_->setFocus();
}
