#pragma once

#include "jpkxml/XmlParseError.h"

#include <libxml/tree.h>

#include <QString>

#include <cstddef>

// Sizes no JPK file comes near, refused as soon as they are seen, in the
// same words by every reader (the schema stream, the reader of the store,
// the DOM), before libxml2's own limits, its memory or its time come into
// play. No form allows more than a few thousand characters in a field, and
// no element of one has more than a few attributes.
class TXmlLimits {
public:
    // The longest text of one element (whitespace counts), and of the root
    // element's start tag.
    static constexpr size_t kMaxTextBytes = 1000000;
    // The most attributes (namespace declarations with them) the root
    // element may have: libxml2 checks them for duplicates pair by pair.
    static constexpr int kMaxAttributes = 1000;

    // The refusals as parse errors (TXmlParseError::kTextTooLong,
    // kTooManyAttributes): the element, the line of its start tag.
    static TXmlParseError textTooLong(const QString &element, int line, qint64 filepos = 0);
    static TXmlParseError tooManyAttributes(const QString &element, int line, qint64 filepos = 0);
    // Whether error is one of the refusals above.
    static bool isLimit(const TXmlParseError &error);
    // "Linia n, element X: ...", as a schema error reads; empty for an
    // error that is no refusal of this class.
    static QString message(const TXmlParseError &error);

    // libxml2's tree builder or parser refusing a text past its own limit,
    // said as textTooLong() says it; false for any other error.
    static bool fromTreeBuilder(const xmlError *err, TXmlParseError &out);
    // The first text (or CDATA) in node's subtree longer than kMaxTextBytes;
    // null when none is.
    static const xmlNode *firstTooLong(const xmlNode *node);
    // textTooLong() for a text node firstTooLong found.
    static TXmlParseError errorAt(const xmlNode *text);
};
