// The validator over any bytes: the schema stream (well-formedness, the
// schema check in the same pass, the limit of a text), the structure check,
// and a file fed through the expansion that makes one text megabytes long.
#include "FuzzInput.h"

#include "jpkxml/XmlValidator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static TXmlValidator validator(QStringLiteral(TALIRON_SOURCE_DIR "/data/xsd/"));
    const QString file = fuzz::writeFile(QStringLiteral("input.xml"), fuzz::expanded(data, size));
    QString message;
    validator.IsStructureXMLValid(file, message);
    validator.parseXML(file, message);
    validator.GetValidationResultText();
    return 0;
}
