// The one-pass merge: two files checked by the schema stream with their
// rows gathered on the way (TXmlJoinedRows), then joined from what was
// gathered, as the merge window and "taliron-cli merge" do.
#include "FuzzInput.h"

#include "jpkxml/XmlJoinedRows.h"
#include "jpkxml/XmlJoiner.h"
#include "jpkxml/XmlValidator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static TXmlValidator validator(QStringLiteral(TALIRON_SOURCE_DIR "/data/xsd/"));
    const QStringList files = fuzz::two(data, size);
    TXmlJoinedRows rows(fuzz::folder());
    validator.setJoinAhead(&rows);
    QStringList report;
    validator.parseXML(files, report, 1);
    validator.setJoinAhead(nullptr);
    TXmlJoiner joiner;
    joiner.setJoinedRows(&rows);
    QStringList messages;
    // Invalid files are joined too: the joiner must refuse them by itself.
    joiner.JoinXML(files, messages, QStringLiteral("2018-01-01"), QStringLiteral("2018-01-31"),
                   fuzz::folder() + QStringLiteral("joined.xml"));
    return 0;
}
