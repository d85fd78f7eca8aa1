#pragma once

#include <string>
#include <string_view>

// Conversions between the texts at the boundary (UTF-16) and the bytes the
// library works with.
namespace brevik {

// UTF-8 of a UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string toUtf8(std::u16string_view text);
// UTF-16 of UTF-8 bytes; a malformed sequence becomes U+FFFD.
std::u16string fromUtf8(std::string_view bytes);
// Each byte as the character of the same number (reversible).
std::u16string fromBytes(std::string_view bytes);
// Removes characters up to and including the blank (controls among them)
// from both ends.
std::u16string_view trimmed(std::u16string_view text);

} // namespace brevik
