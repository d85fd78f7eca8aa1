// Stand-ins for the two outside libraries that no operation calls, built as
// libTaliron.so and libepuap.so. With FAKE_EMPTY they export nothing of use.
#include "common/sysstring.h"

#include <stdexcept>
#include <string>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

#if !defined(FAKE_EMPTY) && defined(FAKE_TALIRON)
namespace {
int fillSlot(BSTR *slot, std::u16string text) {
    *slot = SysAllocStringLen(text.data(), uint32_t(text.size()));
    return 0;
}
std::u16string str(BSTR s) {
    return std::u16string(s ? s : u"", SysStringLen(s));
}
} // namespace

FAKE_EXPORT int OpenTalironDll(BSTR *slot, void *, BSTR xsd, BSTR xml) {
    return fillSlot(slot, u"otwarto:" + str(xsd) + u"|" + str(xml));
}
// Fails the way a library reports a failed call: a status other than 0.
FAKE_EXPORT int CheckXMLDll(BSTR *, void *, BSTR, BSTR) {
    return 4;
}
#elif !defined(FAKE_EMPTY)
FAKE_EXPORT int OpenURL(BSTR *, void *, BSTR) {
    throw std::runtime_error("fake failure");
}
#endif

FAKE_EXPORT int FakeNothingUseful() {
    return 0;
}
