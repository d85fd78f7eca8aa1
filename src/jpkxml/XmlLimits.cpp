#include "jpkxml/XmlLimits.h"

#include <libxml/parser.h>

#include <cstring>

namespace {
TXmlParseError refusal(int code, const QString &reason, const QString &element, int line, qint64 filepos) {
    TXmlParseError e = TXmlParseError::make(code, reason, line, 0);
    e.element = element;
    e.filepos = filepos;
    return e;
}

QString nameOf(const xmlNode *node) {
    return node && node->name ? QString::fromUtf8(reinterpret_cast<const char *>(node->name)) : QString();
}
} // namespace

TXmlParseError TXmlLimits::textTooLong(const QString &element, int line, qint64 filepos) {
    return refusal(TXmlParseError::kTextTooLong,
                   QStringLiteral("text of element %1 longer than %2 bytes").arg(element).arg(kMaxTextBytes),
                   element, line, filepos);
}

TXmlParseError TXmlLimits::tooManyAttributes(const QString &element, int line, qint64 filepos) {
    return refusal(TXmlParseError::kTooManyAttributes,
                   QStringLiteral("element %1 has more than %2 attributes").arg(element).arg(kMaxAttributes),
                   element, line, filepos);
}

bool TXmlLimits::isLimit(const TXmlParseError &error) {
    return error.errorCode == TXmlParseError::kTextTooLong ||
           error.errorCode == TXmlParseError::kTooManyAttributes;
}

QString TXmlLimits::message(const TXmlParseError &error) {
    const QString where = (error.line > 0 ? QStringLiteral("Linia %1, ").arg(error.line) : QString()) +
                          QStringLiteral("element ") + error.element + QStringLiteral(": ");
    if (error.errorCode == TXmlParseError::kTextTooLong)
        return where + QStringLiteral("tekst jest za długi: ma ponad %1 bajtów, a żaden formularz nie "
                                      "dopuszcza w jednym polu więcej niż kilku tysięcy znaków")
                           .arg(kMaxTextBytes);
    if (error.errorCode == TXmlParseError::kTooManyAttributes)
        return where + QStringLiteral("za dużo atrybutów: ponad %1, a element żadnego formularza nie ma ich "
                                      "więcej niż kilka")
                           .arg(kMaxAttributes);
    return QString();
}

bool TXmlLimits::fromTreeBuilder(const xmlError *err, TXmlParseError &out) {
    if (!err || !err->message || !err->ctxt)
        return false;
    const auto *ctxt = static_cast<const xmlParserCtxt *>(err->ctxt);
    // xmlSAX2Characters raises "huge text node" as an out-of-memory error; a
    // CDATA section past the limit stops the pull parser with "too big" and
    // the push parser, which waits for its end, with "Huge input lookup".
    const bool text = err->code == XML_ERR_NO_MEMORY && std::strstr(err->message, "huge text node");
    const bool cdata =
        (err->code == XML_ERR_CDATA_NOT_FINISHED && std::strstr(err->message, "CData section too big")) ||
        (err->code == XML_ERR_INTERNAL_ERROR && std::strstr(err->message, "Huge input lookup") &&
         ctxt->instate == XML_PARSER_CDATA_SECTION);
    if (!text && !cdata)
        return false;
    const xmlNode *element = ctxt->node;
    out = textTooLong(nameOf(element), element ? int(xmlGetLineNo(element)) : err->line);
    return true;
}

const xmlNode *TXmlLimits::firstTooLong(const xmlNode *node) {
    if (!node)
        return nullptr;
    if ((node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) && node->content &&
        std::strlen(reinterpret_cast<const char *>(node->content)) > kMaxTextBytes)
        return node;
    if (node->type == XML_ELEMENT_NODE)
        for (const xmlNode *c = node->children; c; c = c->next)
            if (const xmlNode *found = firstTooLong(c))
                return found;
    return nullptr;
}

TXmlParseError TXmlLimits::errorAt(const xmlNode *text) {
    const xmlNode *element = text ? text->parent : nullptr;
    return textTooLong(nameOf(element), element ? int(xmlGetLineNo(element)) : 0);
}
