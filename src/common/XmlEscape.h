#pragma once

#include <string>
#include <string_view>

// Text written into XML by hand (the joiner, the rebuilt documents, the
// settings lists, the error pages, brevik's SOAP requests, the signing
// library's metadata): the one escaper of both deliverables.
namespace XmlEscape {

enum class Context { Text, Attribute };
// What becomes of a character XML 1.0 cannot carry (a control character
// other than TAB, LF and CR).
enum class Controls { Drop, Refuse };

// Appends value (UTF-8) to out (std::string, QByteArray, anything with +=
// of a char and of a C string) with "&", "<" and ">" escaped; in an
// attribute also '"', and TAB, LF and CR as character references, which
// attribute normalisation would otherwise turn into blanks; in text CR as a
// reference, which would otherwise read back as LF. False when a control
// character is met under Refuse: out then holds the value up to it.
template <class Out>
bool append(Out &out, std::string_view value, Context context, Controls controls = Controls::Drop) {
    const bool attribute = context == Context::Attribute;
    for (const char ch : value) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            if (attribute)
                out += "&quot;";
            else
                out += ch;
            break;
        case '\r':
            out += "&#13;";
            break;
        case '\t':
        case '\n':
            if (attribute)
                out += c == '\t' ? "&#9;" : "&#10;";
            else
                out += ch;
            break;
        default:
            if (c < 0x20) {
                if (controls == Controls::Refuse)
                    return false;
                break;
            }
            out += ch;
        }
    }
    return true;
}

inline std::string escaped(std::string_view value, Context context) {
    std::string out;
    out.reserve(value.size());
    append(out, value, context);
    return out;
}

} // namespace XmlEscape
