/* A C caller: the public header and the system wide strings must serve
 * callers that are not C++. */
#include "brevik/brevik.h"

int brevikFromC(void) {
    static const char16_t text[] = {'f', 'o', 0};
    BSTR in = SysAllocString(text);
    BSTR out = NULL;
    int ok = in && Base64Content(&out, in) == BREVIK_OK && SysStringLen(out) == 4 && out[0] == 'Z' &&
             out[3] == '=' && out[4] == 0;
    SysFreeString(out);
    SysFreeString(in);
    return ok;
}
