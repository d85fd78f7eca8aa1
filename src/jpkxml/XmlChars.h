#pragma once

#include <QString>

#include <libxml/xmlstring.h>

#include <string_view>

// libxml2's UTF-8 texts as string views, and the blanks XML skips between
// elements (space, TAB, CR, LF).
namespace XmlChars {

// A null text reads as empty.
inline std::string_view view(const xmlChar *p) {
    return p ? std::string_view(reinterpret_cast<const char *>(p)) : std::string_view();
}

inline QString toQString(std::string_view v) {
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}

inline bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

inline bool allBlank(std::string_view v) {
    for (char c : v)
        if (!isBlank(c))
            return false;
    return true;
}

inline std::string_view trimmed(std::string_view v) {
    while (!v.empty() && isBlank(v.front()))
        v.remove_prefix(1);
    while (!v.empty() && isBlank(v.back()))
        v.remove_suffix(1);
    return v;
}

} // namespace XmlChars
