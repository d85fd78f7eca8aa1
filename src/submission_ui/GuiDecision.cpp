/*
 * Hands GetDecision to askOnAppThread as a closure and returns its answer.
 */
#include "submission_ui/GuiDecision.h"

#include "shell/BackgroundTask.h"
#include "uikit/Dialogs.h"

#include <QPointer>
#include <QWidget>

bool TGuiDecision::Ask(const QString &text, QWidget *owner) {
    // Becomes null if the owner is destroyed before the question runs.
    QPointer<QWidget> guarded(owner);
    return TBackgroundTask::askOnAppThread([text, guarded] { return GetDecision(text, guarded.data()); });
}
