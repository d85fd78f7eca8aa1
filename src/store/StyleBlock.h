#pragma once

#include <QString>

// The CSS block of the common style sheet: the text from the first "<style"
// up to and including the first "</style>" after it, without tabs and line
// breaks. Empty when there is no such block.
QString ExtractStyleBlock(const QString &text);
