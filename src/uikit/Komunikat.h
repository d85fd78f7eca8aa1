#pragma once

#include "uikit/MessageDialog.h"

// The message window: the text and one button, "Zamknij".
class TKomunikat : public TMessageDialog {
    Q_OBJECT
public:
    explicit TKomunikat(QWidget *owner = nullptr);
    TVantelButton *ok() const { return ok_; }

private:
    TVantelButton *ok_;
};
