#pragma once

#include <QString>

class QWidget;

// The program's yes/no question (GetDecision, through the dialog
// interface) asked from any thread: from a worker it waits while the
// question runs on the user-interface thread, through the same ask as the
// work of a TBackgroundTask (TBackgroundTask::askOnAppThread). For a
// pipeline that runs without a task; the send view's batch asks through
// its task.
class TGuiDecision {
public:
    static bool Ask(const QString &text, QWidget *owner = nullptr);
};
