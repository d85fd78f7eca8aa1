#pragma once

#include "jpkxml/XmlStream.h"

#include <libxml/xmlschemas.h>

#include <QString>

#include <atomic>
#include <functional>

// One pass over a file with libxml2's SAX parser: the schema check is
// plugged into the stream, and the lines a full TXmlStream::walk would give
// go to a sink on the way, so a file is checked and its rows copied for the
// cost of one parse and without building nodes. The file is pushed to the
// parser in the blocks libxml2's reader uses, so a fault is reported with
// the reader's words and position. Parse and schema errors go to the active
// TXmlErrorScope of the calling thread.
class TXmlSchemaStream {
public:
    using Progress = std::function<void(qint64 bytesRead)>;

    enum class Result {
        Read,       // read to its end without a parse error
        CannotOpen, // not opened (a refused document type: the error is raised)
        Failed      // a parse or read error, or stopped by cancel
    };
    // schema may be null (well-formedness only); valid tells whether the
    // schema check passed. A sink that returns false gets no more lines,
    // the check goes on to the end. cancel, when set, stops the pass.
    static Result run(const QString &path, xmlSchemaPtr schema, const TXmlStream::Sink &sink,
                      const Progress &progress, bool *valid, const std::atomic<bool> *cancel = nullptr);

    // How a file is pushed to the parser (XmlSchemaStream.cpp).
    struct Pattern;

private:
    static Result pass(const QString &path, xmlSchemaPtr schema, const TXmlStream::Sink &sink,
                       const Progress &progress, bool *valid, const std::atomic<bool> *cancel,
                       const Pattern &pattern);
};
