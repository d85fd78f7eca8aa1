#ifndef TALIRON_COMMON_SYSSTRING_H
#define TALIRON_COMMON_SYSSTRING_H

/*
 * System wide strings: the text type of every argument and result that
 * crosses the brevik boundary.
 *
 * A BSTR points at UTF-16 code units preceded by a 4-byte length prefix
 * (the length in bytes, without the terminator) and followed by a zero code
 * unit. The block comes from the C runtime (malloc/free), so the side that
 * did not allocate a string may still free it. A null BSTR is the empty
 * text.
 *
 * Plain C and C++; no other library of ours is needed.
 */

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#ifdef __cplusplus
#include <memory>
#include <string>
#include <string_view>
#else
#include <uchar.h>
#endif

typedef char16_t *BSTR;

#ifdef __cplusplus
#define TAL_SYSSTRING_INLINE inline
#else
#define TAL_SYSSTRING_INLINE static inline
#endif

/* Copies len code units of src (or zeros when src is null) into a new
 * string; null when the length is too large or memory runs out. */
TAL_SYSSTRING_INLINE BSTR SysAllocStringLen(const char16_t *src, uint32_t len) {
    if (len > (UINT32_MAX - sizeof(uint32_t) - sizeof(char16_t)) / sizeof(char16_t))
        return NULL;
    const uint32_t bytes = len * (uint32_t)sizeof(char16_t);
    unsigned char *block = (unsigned char *)malloc(sizeof(uint32_t) + bytes + sizeof(char16_t));
    if (!block)
        return NULL;
    memcpy(block, &bytes, sizeof bytes);
    BSTR s = (BSTR)(block + sizeof(uint32_t));
    if (src)
        memcpy(s, src, bytes);
    else
        memset(s, 0, bytes);
    s[len] = 0;
    return s;
}

/* A zero-terminated text as a new string; null for a null text. */
TAL_SYSSTRING_INLINE BSTR SysAllocString(const char16_t *src) {
    if (!src)
        return NULL;
    uint32_t len = 0;
    while (src[len])
        ++len;
    return SysAllocStringLen(src, len);
}

/* Number of code units; 0 for null. */
TAL_SYSSTRING_INLINE uint32_t SysStringLen(const char16_t *s) {
    if (!s)
        return 0;
    uint32_t bytes;
    memcpy(&bytes, (const unsigned char *)s - sizeof(uint32_t), sizeof bytes);
    return bytes / (uint32_t)sizeof(char16_t);
}

/* Frees a string; null is allowed. */
TAL_SYSSTRING_INLINE void SysFreeString(BSTR s) {
    if (s)
        free((unsigned char *)s - sizeof(uint32_t));
}

#undef TAL_SYSSTRING_INLINE

#ifdef __cplusplus
namespace sysstring {

struct Deleter {
    void operator()(char16_t *s) const { SysFreeString(s); }
};
// Owns one system wide string.
using Ptr = std::unique_ptr<char16_t, Deleter>;

inline std::u16string_view view(const char16_t *s) {
    return s ? std::u16string_view(s, SysStringLen(s)) : std::u16string_view();
}

// A new string holding text; throws std::bad_alloc when it cannot be made.
inline BSTR alloc(std::u16string_view text) {
    if (text.size() > UINT32_MAX)
        throw std::bad_alloc();
    BSTR s = SysAllocStringLen(text.data(), (uint32_t)text.size());
    if (!s)
        throw std::bad_alloc();
    return s;
}

} // namespace sysstring
#endif

#endif
