// Reading a settings list file (Filtry.xml, FiltryF.xml).
#include "FuzzInput.h"

#include "jpkxml/XMLToList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QStringList list;
    TXMLToList::XMLToList(list, fuzz::one(data, size));
    return 0;
}
