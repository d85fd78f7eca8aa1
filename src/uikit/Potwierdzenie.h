#pragma once

#include "uikit/MessageDialog.h"

// The question window: "Tak" accepts, "Nie" (and Escape, or closing the
// window any other way) rejects.
class TPotwierdzenie : public TMessageDialog {
    Q_OBJECT
public:
    explicit TPotwierdzenie(QWidget *owner = nullptr);
    TVantelButton *ok() const { return ok_; }
    TVantelButton *cancel() const { return cancel_; }

private:
    TVantelButton *ok_;
    TVantelButton *cancel_;
};
