#include "jpkxml/XmlParseGuard.h"

#include "jpkxml/XmlEntityLoader.h"
#include "jpkxml/XmlLimits.h"
#include "jpkxml/XmlParseError.h"
#include "jpkxml/XmlPtr.h"

#include <QFile>

#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>
#include <libxslt/documents.h>
#include <libxslt/security.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace {

// Per parse: what the hooks saw. Lives in ctxt->_private.
struct GuardState {
    bool doctype = false;
    bool stopAtRoot = false;
    bool atRoot = false;
    bool rootRefused = false; // a root tag past TXmlLimits
    TXmlParseError refusal;
};

// The blocks the prolog check pushes (a prolog is short), after the bytes
// that tell the encoding.
constexpr int kPrologBlock = 4096;
constexpr int kEncodingBytes = 4;

GuardState *stateOf(void *ctx) {
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    return ctxt ? static_cast<GuardState *>(ctxt->_private) : nullptr;
}

void stop(xmlParserCtxtPtr ctxt) {
    xmlStopParser(ctxt);
    ctxt->wellFormed = 0; // a stopped parse must not hand out its half-built tree
}

void refuse(void *ctx, const xmlChar *name) {
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    GuardState *state = stateOf(ctx);
    if (!state || state->doctype)
        return;
    state->doctype = true;
    const int line = ctxt->input ? ctxt->input->line : 0;
    const int col = ctxt->input ? ctxt->input->col : 0;
    state->refusal = TXmlParseError::make(
        TXmlParseError::kDoctypeRefused,
        QStringLiteral("DOCTYPE %1 refused").arg(QString::fromUtf8(reinterpret_cast<const char *>(name))),
        line, col);
    const long consumed = xmlByteConsumed(ctxt);
    state->refusal.filepos = consumed > 0 ? consumed : 0;
    stop(ctxt);
}

void onInternalSubset(void *ctx, const xmlChar *name, const xmlChar *, const xmlChar *) {
    refuse(ctx, name);
}

void onExternalSubset(void *ctx, const xmlChar *name, const xmlChar *, const xmlChar *) {
    refuse(ctx, name);
}

void onStartElementNs(void *ctx, const xmlChar *localname, const xmlChar *prefix, const xmlChar *URI,
                      int nb_namespaces, const xmlChar **namespaces, int nb_attributes, int nb_defaulted,
                      const xmlChar **attributes) {
    GuardState *state = stateOf(ctx);
    if (state && state->stopAtRoot) {
        state->atRoot = true; // the caller stops once this block is parsed
        return;
    }
    xmlSAX2StartElementNs(ctx, localname, prefix, URI, nb_namespaces, namespaces, nb_attributes, nb_defaulted,
                          attributes);
}

// The root's start tag, while it waits for its end in the parser's input:
// its attributes are counted on the way, so that one with more than any
// form has (libxml2 compares them pair by pair) or one past the size of a
// text is refused before it is parsed.
class RootTagMeter {
public:
    // False when the tag is refused (refusal then says why).
    bool measure(xmlParserCtxtPtr ctxt, TXmlParseError &refusal) {
        const xmlChar *tag = ctxt->input->cur;
        const xmlChar *end = ctxt->input->end;
        for (const xmlChar *p = tag + scanned_; p < end; ++p) {
            const xmlChar c = *p;
            if (quote_) {
                if (c == quote_)
                    quote_ = 0;
            } else if (c == '"' || c == '\'') {
                quote_ = c;
            } else if (c == '=') {
                ++attributes_;
            }
        }
        scanned_ = size_t(end - tag);
        if (attributes_ <= TXmlLimits::kMaxAttributes && scanned_ <= TXmlLimits::kMaxTextBytes)
            return true;
        const long consumed = xmlByteConsumed(ctxt);
        refusal = attributes_ > TXmlLimits::kMaxAttributes
                      ? TXmlLimits::tooManyAttributes(name(tag, end), ctxt->input->line, consumed)
                      : TXmlLimits::textTooLong(name(tag, end), ctxt->input->line, consumed);
        return false;
    }

private:
    // The local name after "<".
    static QString name(const xmlChar *tag, const xmlChar *end) {
        const xmlChar *p = tag + 1, *local = p;
        for (; p < end && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n' && *p != '/' && *p != '>'; ++p)
            if (*p == ':')
                local = p + 1;
        return QString::fromUtf8(reinterpret_cast<const char *>(local), qsizetype(p - local));
    }

    size_t scanned_ = 0;
    xmlChar quote_ = 0;
    int attributes_ = 0;
};

struct FreeCtxt {
    void operator()(xmlParserCtxtPtr p) const {
        if (p->myDoc)
            xmlFreeDoc(p->myDoc);
        p->myDoc = nullptr;
        xmlFreeParserCtxt(p);
    }
};
using ParserCtxtPtr = std::unique_ptr<xmlParserCtxt, FreeCtxt>;

// Parses with the guard; the refusal goes to the active error scope.
xmlDocPtr parse(xmlParserCtxtPtr ctxt, GuardState &state) {
    ctxt->_private = &state;
    TXmlParseGuard::install(ctxt);
    xmlParseDocument(ctxt);
    xmlDocPtr doc = nullptr;
    if (ctxt->wellFormed && !state.doctype) {
        doc = ctxt->myDoc;
        ctxt->myDoc = nullptr;
    }
    if (state.doctype)
        if (TXmlErrorScope *scope = TXmlErrorScope::current())
            scope->setParseError(state.refusal);
    return doc;
}

xmlDocPtr xsltLoader(const xmlChar *URI, xmlDictPtr dict, int options, void *ctxt, xsltLoadType type) {
    // The checks of libxslt's own loader: the transformation's security
    // preferences for documents, the defaults for style sheets.
    xsltSecurityPrefsPtr sec = nullptr;
    xsltTransformContextPtr tctxt = nullptr;
    if (type == XSLT_LOAD_DOCUMENT) {
        tctxt = static_cast<xsltTransformContextPtr>(ctxt);
        sec = tctxt ? static_cast<xsltSecurityPrefsPtr>(tctxt->sec) : nullptr;
    } else if (type == XSLT_LOAD_STYLESHEET) {
        sec = static_cast<xsltSecurityPrefsPtr>(xsltGetDefaultSecurityPrefs());
    }
    if (sec && xsltCheckRead(sec, tctxt, URI) == 0) {
        if (tctxt)
            xsltTransformError(tctxt, nullptr, nullptr, "Local file read for %s refused\n", URI);
        return nullptr;
    }
    XmlParserCtxtPtr pctxt(xmlNewParserCtxt());
    if (!pctxt)
        return nullptr;
    if (dict) {
        if (pctxt->dict)
            xmlDictFree(pctxt->dict);
        pctxt->dict = dict;
        xmlDictReference(dict);
    }
    xmlCtxtUseOptions(pctxt.get(), options | XML_PARSE_NONET);
    xmlParserInputPtr input =
        xmlLoadExternalEntity(reinterpret_cast<const char *>(URI), nullptr, pctxt.get());
    if (!input)
        return nullptr;
    inputPush(pctxt.get(), input);
    if (!pctxt->directory)
        pctxt->directory = xmlParserGetDirectory(reinterpret_cast<const char *>(URI));
    GuardState state;
    return parse(pctxt.get(), state);
}

} // namespace

void TXmlParseGuard::install(xmlParserCtxtPtr ctxt) {
    if (!ctxt || !ctxt->sax)
        return;
    ctxt->sax->internalSubset = onInternalSubset;
    ctxt->sax->externalSubset = onExternalSubset;
    if (ctxt->_private && static_cast<GuardState *>(ctxt->_private)->stopAtRoot)
        ctxt->sax->startElementNs = onStartElementNs;
}

xmlDocPtr TXmlParseGuard::readFile(const QString &path, int options) {
    TXmlEntityLoader::install();
    if (!prologAllowed(path))
        return nullptr;
    ParserCtxtPtr ctxt(xmlCreateURLParserCtxt(QFile::encodeName(path).constData(), options));
    if (!ctxt)
        return nullptr;
    GuardState state;
    return parse(ctxt.get(), state);
}

xmlDocPtr TXmlParseGuard::readMemory(const QByteArray &xml, const char *url, int options) {
    TXmlEntityLoader::install();
    XmlParserCtxtPtr ctxt(xmlCreateMemoryParserCtxt(xml.constData(), int(xml.size())));
    if (!ctxt)
        return nullptr;
    xmlCtxtUseOptions(ctxt.get(), options);
    if (url && ctxt->input && !ctxt->input->filename)
        ctxt->input->filename = reinterpret_cast<char *>(xmlStrdup(reinterpret_cast<const xmlChar *>(url)));
    GuardState state;
    return parse(ctxt.get(), state);
}

bool TXmlParseGuard::prologAllowed(const QString &path) {
    TXmlEntityLoader::install();
    GuardState state;
    state.stopAtRoot = true;
    {
        TXmlErrorScope quiet; // the real reader reports whatever else is wrong
        // The file as the readers open it (the same decompression and
        // encoding detection), pushed a block at a time, so that the parse
        // ends where the root element begins: a root tag longer than a
        // block is measured as it arrives, never parsed here.
        std::unique_ptr<xmlParserInputBuffer, TXmlRelease<xmlFreeParserInputBuffer>> in(
            xmlParserInputBufferCreateFilename(QFile::encodeName(path).constData(), XML_CHAR_ENCODING_NONE));
        if (!in)
            return true;
        xmlSAXHandler sax;
        std::memset(&sax, 0, sizeof sax);
        sax.initialized = XML_SAX2_MAGIC;
        sax.internalSubset = onInternalSubset;
        sax.externalSubset = onExternalSubset;
        sax.startElementNs = onStartElementNs;
        // The first bytes tell the encoding, as in every push parse here.
        const QByteArray name = QFile::encodeName(path);
        if (xmlBufUse(in->buffer) < size_t(kEncodingBytes))
            xmlParserInputBufferRead(in.get(), kEncodingBytes);
        const bool head = xmlBufUse(in->buffer) >= size_t(kEncodingBytes);
        ParserCtxtPtr ctxt(xmlCreatePushParserCtxt(
            &sax, nullptr, head ? reinterpret_cast<const char *>(xmlBufContent(in->buffer)) : nullptr,
            head ? kEncodingBytes : 0, name.constData()));
        if (!ctxt)
            return true;
        ctxt->_private = &state;
        xmlCtxtUseOptions(ctxt.get(), XML_PARSE_NONET);
        size_t cur = head ? size_t(kEncodingBytes) : 0;
        RootTagMeter root;
        for (;;) {
            const bool end =
                xmlBufUse(in->buffer) == cur && xmlParserInputBufferRead(in.get(), kPrologBlock) <= 0;
            const size_t avail = xmlBufUse(in->buffer) - cur;
            if (xmlParseChunk(ctxt.get(), reinterpret_cast<const char *>(xmlBufContent(in->buffer)) + cur,
                              int(avail), end ? 1 : 0) != 0 ||
                end)
                break;
            cur += avail;
            if (cur >= size_t(kPrologBlock) * 16)
                cur -= xmlBufShrink(in->buffer, cur); // the parser keeps its own copy
            // At the root the prolog, where a document type declaration may
            // stand, is over; a root tag that has not ended is measured.
            if (ctxt->instate == XML_PARSER_START_TAG && !state.atRoot && !state.doctype && ctxt->input) {
                if (!root.measure(ctxt.get(), state.refusal)) {
                    state.rootRefused = true;
                    break;
                }
                continue;
            }
            if (state.doctype || state.atRoot || ctxt->instate == XML_PARSER_CONTENT ||
                ctxt->instate == XML_PARSER_EOF)
                break;
        }
    }
    if (state.doctype || state.rootRefused)
        if (TXmlErrorScope *scope = TXmlErrorScope::current())
            scope->setParseError(state.refusal);
    return !state.doctype && !state.rootRefused;
}

void TXmlParseGuard::installXsltLoader() {
    static std::once_flag once;
    std::call_once(once, [] { xsltSetLoaderFunc(xsltLoader); });
}
