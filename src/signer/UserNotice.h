#pragma once

#include <QString>

#include <functional>

// How the library speaks to the user: dialogs in a program with windows on
// a visible display, the standard error stream otherwise.
namespace UserNotice {

// True in a QApplication whose platform shows windows to someone (not
// "offscreen" or "minimal"): a dialog there can be answered.
bool canShowDialogs();

// Runs work on the application's thread and waits for it. The caller's
// thread is that thread already, or a worker whose application thread
// keeps running its event loop.
void onGuiThread(const std::function<void()> &work);

// A warning: a dialog where one can be shown, else a line on stderr.
void warn(const QString &title, const QString &text);

// A line on stderr only: details of a refusal that the calling program
// reports in its own words.
void note(const QString &text);

} // namespace UserNotice
