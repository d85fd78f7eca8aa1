#pragma once

#include <QString>

#include <functional>

// How the library speaks to the user. The core writes to the standard
// error stream; the library's dialogs (signer_ui/DialogNotice) hand in a
// sink that shows warnings where someone can answer them.
namespace UserNotice {

using WarnSink = std::function<void(const QString &title, const QString &text)>;

// The sink warn() uses from now on; an empty one restores stderr.
void setWarnSink(WarnSink sink);

// A warning: through the sink where one is set, else a line on stderr.
void warn(const QString &title, const QString &text);

// A line on stderr only: details of a refusal that the calling program
// reports in its own words.
void note(const QString &text);

} // namespace UserNotice
