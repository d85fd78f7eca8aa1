// Joining two files into one.
#include "FuzzInput.h"

#include "jpkxml/XmlJoiner.h"

// Cuts the input into two files and joins them over a fixed range, January 2018, into a third file
// beside them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QStringList files = fuzz::two(data, size);
    TXmlJoiner joiner;
    QStringList messages;
    joiner.JoinXML(files, messages, QStringLiteral("2018-01-01"), QStringLiteral("2018-01-31"),
                   fuzz::folder() + QStringLiteral("joined.xml"));
    return 0;
}
