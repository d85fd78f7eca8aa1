// The header check of a group of two files, and the choices it offers.
#include "FuzzInput.h"

#include "jpkxml/XmlValidatorHeaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QStringList files = fuzz::two(data, size);
    TxmlValidatorHeaders check;
    QStringList messages;
    check.CheckHeaderXMLFiles(files, messages);
    check.GetRequiredCityList(files);
    check.GetRequiredFullNameList(files);
    return 0;
}
