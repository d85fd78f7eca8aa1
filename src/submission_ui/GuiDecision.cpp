#include "submission_ui/GuiDecision.h"

#include "uikit/Dialogs.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QWidget>

bool TGuiDecision::Ask(const QString &text, QWidget *owner) {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return GetDecision(text, owner);
    bool answer = false;
    QPointer<QWidget> guarded(owner);
    QMetaObject::invokeMethod(
        app, [&] { answer = GetDecision(text, guarded.data()); }, Qt::BlockingQueuedConnection);
    return answer;
}
