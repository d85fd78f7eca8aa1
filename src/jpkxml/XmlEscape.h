#pragma once

#include "common/XmlEscape.h"

#include <QString>

#include <string>

// An attribute value as it must read back (common/XmlEscape.h).
inline QString escapeXmlAttribute(const QString &value) {
    const QByteArray utf8 = value.toUtf8();
    return QString::fromStdString(XmlEscape::escaped(std::string_view(utf8.constData(), size_t(utf8.size())),
                                                     XmlEscape::Context::Attribute));
}

namespace xmlescape_detail {
inline constexpr const char *kLeftovers[] = {"quot;", "apos;", "lt;", "gt;", "amp;"};

template <class Text, class At, class Blank>
void blankLeftovers(Text &s, qsizetype size, At at, Blank blank) {
    for (qsizetype i = 0; i < size; ++i) {
        if (i > 0 && at(s, i - 1) != ' ' && at(s, i - 1) != '&')
            continue;
        for (const char *token : kLeftovers) {
            qsizetype n = 0;
            while (token[n] && i + n < size && at(s, i + n) == int(token[n]))
                ++n;
            if (token[n] != 0)
                continue;
            blank(s, i, n);
            size -= n - 1;
            break;
        }
    }
}
} // namespace xmlescape_detail

// The leftovers of a broken escape ("quot;", "apos;", "lt;", "gt;", "amp;"
// whose "&" was lost) become a blank where they stand as such: at the start
// of the value or after a blank or "&". Elsewhere they are the text itself
// ("Volt;Camp;", "Salt;Pepper").
inline void blankEscapeLeftovers(std::string &s) {
    xmlescape_detail::blankLeftovers(
        s, qsizetype(s.size()), [](const std::string &t, qsizetype i) { return int(t[size_t(i)]); },
        [](std::string &t, qsizetype i, qsizetype n) { t.replace(size_t(i), size_t(n), 1, ' '); });
}
inline void blankEscapeLeftovers(QString &s) {
    xmlescape_detail::blankLeftovers(
        s, s.size(), [](const QString &t, qsizetype i) { return int(t.at(i).unicode()); },
        [](QString &t, qsizetype i, qsizetype n) { t.replace(i, n, QLatin1Char(' ')); });
}
