#pragma once

#include <QString>

class QWidget;

// The program's yes/no question (GetDecision, through the dialog
// interface) asked from any thread: from a worker it waits while the
// question runs on the user-interface thread. The pipeline's test-send
// confirmation in the program goes through here.
class TGuiDecision {
public:
    static bool Ask(const QString &text, QWidget *owner = nullptr);
};
