#pragma once

#include "shell/MessageDialog.h"

// The question window: "Tak" accepts, "Nie" (and Escape, or closing the
// window any other way) rejects.
class TPotwierdzenie : public TMessageDialog {
    Q_OBJECT
public:
    explicit TPotwierdzenie(QWidget *owner = nullptr);
    QAbstractButton *ok() const { return ok_; }
    QAbstractButton *cancel() const { return cancel_; }

private:
    QAbstractButton *ok_;
    QAbstractButton *cancel_;
};
