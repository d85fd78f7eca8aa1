// The finder's queries and the dumper's name=value lines over any bytes.
#include "FuzzInput.h"

#include "jpkxml/XmlDumper.h"
#include "jpkxml/XmlFinder.h"

// Writes the input to one file and sends it through the finder, first as a parsed document and
// then by path, and through the dumper, for the whole file and for its header.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString file = fuzz::one(data, size);
    TXmlFinder finder;
    if (auto doc = finder.GetDOMDocument(file)) {
        for (const char *name : {"NIP", "KodFormularza", "DataOd", "SprzedazWiersz", "KodUrzedu"}) {
            finder.GetNodeValue(doc.get(), QString::fromLatin1(name));
            finder.GetNodeCount(doc.get(), QString::fromLatin1(name));
        }
        finder.GetAttributeValue(doc.get(), QStringLiteral("KodFormularza"), QStringLiteral("kodSystemowy"));
    }
    // Runs even when GetDOMDocument gave no document, so inputs of that kind reach a query too.
    finder.GetNode(file, QStringLiteral("NIP"));
    TXmlDumper all;
    all.Dump(file);
    TXmlDumper header;
    header.GetListNodesJPKHeader(file);
    header.GetNode(QStringLiteral("WariantFormularza"));
    return 0;
}
