#include "jpkxml/XmlParseError.h"

#include <libxml/globals.h>
#include <libxml/parser.h>

namespace {
// Generic (unstructured) messages are dropped: every error that matters
// arrives through the structured channel as well.
void dropGeneric(void *, const char *, ...) {}

bool isParserDomain(int domain) {
    return domain == XML_FROM_PARSER || domain == XML_FROM_NAMESPACE || domain == XML_FROM_IO ||
           domain == XML_FROM_I18N || domain == XML_FROM_MEMORY || domain == XML_FROM_TREE ||
           domain == XML_FROM_DTD;
}
} // namespace

QString TXmlParseError::positionMessage() const {
    return QStringLiteral("%1, Linia : %2, Numer znaku w linii: %3, Numer znaku w pliku : %4")
        .arg(reason)
        .arg(line)
        .arg(linepos)
        .arg(filepos);
}

TXmlErrorScope::TXmlErrorScope(int schemaErrorCap)
    : schemaErrorCap_(schemaErrorCap), prevStructured_(xmlStructuredError),
      prevStructuredCtx_(xmlStructuredErrorContext), prevGeneric_(xmlGenericError),
      prevGenericCtx_(xmlGenericErrorContext) {
    xmlSetStructuredErrorFunc(this, &TXmlErrorScope::onError);
    xmlSetGenericErrorFunc(this, &dropGeneric);
}

TXmlErrorScope::~TXmlErrorScope() {
    xmlSetStructuredErrorFunc(prevStructuredCtx_, prevStructured_);
    xmlSetGenericErrorFunc(prevGenericCtx_, prevGeneric_);
}

void TXmlErrorScope::clear() {
    parseError_ = TXmlParseError();
    schemaErrors_.clear();
    schemaErrorCount_ = 0;
    otherErrors_.clear();
}

QString TXmlErrorScope::messageOf(const xmlError *err) {
    QString msg = err && err->message ? QString::fromUtf8(err->message) : QString();
    while (msg.endsWith(QLatin1Char('\n')) || msg.endsWith(QLatin1Char('\r')))
        msg.chop(1);
    return msg;
}

void TXmlErrorScope::onError(void *self, xmlErrorPtr err) {
    auto *scope = static_cast<TXmlErrorScope *>(self);
    if (!err || err->level < XML_ERR_ERROR)
        return;
    if (err->domain == XML_FROM_SCHEMASV) {
        ++scope->schemaErrorCount_;
        if (scope->schemaErrors_.size() < scope->schemaErrorCap_)
            scope->schemaErrors_.append(messageOf(err));
        return;
    }
    if (isParserDomain(err->domain)) {
        if (scope->parseError_.failed())
            return;
        TXmlParseError &pe = scope->parseError_;
        pe.errorCode = err->code ? err->code : -1;
        pe.reason = messageOf(err);
        pe.line = err->line;
        pe.linepos = err->int2;
        // A parser error carries its parser context: the byte it stopped at.
        if (err->ctxt && (err->domain == XML_FROM_PARSER || err->domain == XML_FROM_NAMESPACE ||
                          err->domain == XML_FROM_I18N)) {
            const long consumed = xmlByteConsumed(static_cast<xmlParserCtxtPtr>(err->ctxt));
            pe.filepos = consumed >= 0 ? consumed : 0;
        }
        return;
    }
    scope->otherErrors_.append(messageOf(err));
}
