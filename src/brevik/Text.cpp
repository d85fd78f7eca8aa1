/*
 * Converts between UTF-16 and UTF-8 one code point at a time, putting U+FFFD in place of what
 * cannot be decoded instead of failing. Each of the two converters decodes and checks a code
 * point, then leaves the writing to the append helper of the target encoding. fromBytes and
 * trimmed work on single units and decode nothing.
 */
#include "brevik/Text.h"

namespace brevik {

namespace {
void appendUtf8(std::string &out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

void appendUtf16(std::u16string &out, char32_t c) {
    if (c < 0x10000) {
        out += char16_t(c);
    } else {
        // U+1F600 leaves 0xF600: its upper ten bits 0x3D give 0xD83D, its lower ten 0x200 give
        // 0xDE00.
        c -= 0x10000;
        out += char16_t(0xD800 | (c >> 10));
        out += char16_t(0xDC00 | (c & 0x3FF));
    }
}

constexpr char32_t kReplacement = 0xFFFD;
} // namespace

std::string toUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                ++i;
            } else {
                c = kReplacement;
            }
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            c = kReplacement;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::u16string fromUtf8(std::string_view bytes) {
    std::u16string out;
    // Enough for any input, since a UTF-8 sequence has at least as many bytes as its UTF-16 form
    // has units.
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char b = bytes[i];
        int extra;
        char32_t c;
        char32_t min;
        if (b < 0x80) {
            out += char16_t(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            // min is the smallest code point that needs this length. It exposes overlong forms: C0
            // 80 decodes to 0, below 0x80, and is refused.
            extra = 1, c = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, c = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, c = b & 0x07, min = 0x10000;
        } else {
            out += char16_t(kReplacement);
            ++i;
            continue;
        }
        size_t j = 1;
        for (; j <= size_t(extra) && i + j < bytes.size(); ++j) {
            const unsigned char n = bytes[i + j];
            if ((n & 0xC0) != 0x80)
                break;
            c = (c << 6) | (n & 0x3F);
        }
        if (j != size_t(extra) + 1 || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += char16_t(kReplacement);
            // Skips only the bytes that were taken in. In E2 82 41 the 41 breaks the sequence, so
            // the result is one U+FFFD followed by the letter A.
            i += j;
            continue;
        }
        appendUtf16(out, c);
        i += j;
    }
    return out;
}

std::u16string fromBytes(std::string_view bytes) {
    std::u16string out(bytes.size(), u'\0');
    // Without the unsigned step a signed char 0xE9 would widen to 0xFFE9.
    for (size_t i = 0; i < bytes.size(); ++i)
        out[i] = char16_t(static_cast<unsigned char>(bytes[i]));
    return out;
}

// The result points into the caller's text and must not outlive it; a text of blanks alone gives
// an empty view.
std::u16string_view trimmed(std::u16string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && text[b] <= u' ')
        ++b;
    while (e > b && text[e - 1] <= u' ')
        --e;
    return text.substr(b, e - b);
}

} // namespace brevik
