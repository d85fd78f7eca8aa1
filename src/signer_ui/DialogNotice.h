#pragma once

#include <functional>

// The library's dialogs in a program with windows on a visible display.
namespace DialogNotice {

// True in a QApplication whose platform shows windows to someone (not
// "offscreen" or "minimal"): a dialog there can be answered.
bool canShowDialogs();

// Runs work on the application's thread and waits for it. The caller's
// thread is that thread already, or a worker whose application thread
// keeps running its event loop.
void onGuiThread(const std::function<void()> &work);

// While alive, UserNotice::warn shows a message box where one can be
// answered (stderr otherwise).
class TWarningDialogs {
public:
    TWarningDialogs();
    ~TWarningDialogs();
    TWarningDialogs(const TWarningDialogs &) = delete;
    TWarningDialogs &operator=(const TWarningDialogs &) = delete;
};

} // namespace DialogNotice
