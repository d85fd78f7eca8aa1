#include "jpkxml/XmlSchemaStream.h"

#include "common/Error.h"
#include "jpkxml/XmlChars.h"
#include "jpkxml/XmlEntityLoader.h"
#include "jpkxml/XmlParseError.h"
#include "jpkxml/XmlParseGuard.h"
#include "jpkxml/XmlPtr.h"

#include <QFile>

#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {
// How a file is pushed to the parser: 4 bytes to start, then blocks. The
// reader pushes blocks of 512 out of reads of 4096; where a push stops
// shows in a parse error's words and position, so a file that fails is read
// again that way. Large blocks parse a good tenth faster.
constexpr int kFirstBytes = 4;
// The largest text node libxml2's tree builder accepts (XML_MAX_TEXT_LENGTH).
constexpr size_t kMaxTextNode = 10000000;
constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_BIG_LINES | XML_PARSE_COMPACT;

using XmlChars::allBlank;
using XmlChars::view;

struct FreeInputBuffer {
    void operator()(xmlParserInputBufferPtr p) const { xmlFreeParserInputBuffer(p); }
};
struct FreeParserCtxt {
    void operator()(xmlParserCtxtPtr p) const { xmlFreeParserCtxt(p); }
};
struct Unplug {
    void operator()(xmlSchemaSAXPlugPtr p) const { xmlSchemaSAXUnplug(p); }
};

struct Attr {
    std::string_view name; // in the parser's dictionary
    std::string value;
    bool namespaceDecl = false;
};

// What the SAX handlers share: the walk's line state and the text node
// being gathered. Lives in the parser context's _private.
struct State {
    xmlParserCtxtPtr ctxt = nullptr;
    const TXmlStream::Sink *sink = nullptr;
    bool sinkOn = false;
    int depth = -1;

    bool pending = false; // an element whose line waits for its first child's value
    std::string_view pendingName;
    int pendingDepth = 0;
    std::vector<Attr> attrs;
    size_t attrCount = 0;

    enum class Run { None, Text, CData };
    Run run = Run::None; // the text node being gathered (text, or CDATA)
    size_t runLength = 0;
    std::string runText;
    std::string scratch;

    void flush(std::string_view value) {
        pending = false;
        if (!sinkOn)
            return;
        if (!(*sink)(TXmlDumpItem{pendingName, value, pendingDepth, false})) {
            sinkOn = false;
            return;
        }
        for (size_t i = 0; i < attrCount; ++i)
            if (!attrs[i].value.empty() && !(*sink)(TXmlDumpItem{attrs[i].name, attrs[i].value, pendingDepth,
                                                                 true, attrs[i].namespaceDecl})) {
                sinkOn = false;
                return;
            }
    }
    // A child node that is not an element: its value is the pending
    // element's value.
    void childValue(std::string_view value) {
        if (pending)
            flush(value);
    }
    void closeRun() {
        if (run == Run::None)
            return;
        if (sinkOn && pending && !(run == Run::Text && allBlank(runText)))
            childValue(runText); // whitespace-only text counts as absent
        run = Run::None;
        runLength = 0;
        runText.clear();
    }
    void text(Run type, const xmlChar *ch, int len) {
        if (run != type) {
            closeRun();
            run = type;
        } else if (runLength + size_t(len) > kMaxTextNode && (ctxt->options & XML_PARSE_HUGE) == 0) {
            hugeText();
            return;
        }
        runLength += size_t(len);
        // Text gives a value only to an element still waiting for one.
        if (sinkOn && pending)
            runText.append(reinterpret_cast<const char *>(ch), size_t(len));
    }
    // The refusal the tree builder raises for a text node past its limit.
    void hugeText() {
        TXmlParseError e =
            TXmlParseError::make(XML_ERR_NO_MEMORY, QStringLiteral("xmlSAX2Characters: huge text node"),
                                 ctxt->input ? ctxt->input->line : 0, ctxt->input ? ctxt->input->col : 0);
        TXmlErrorScope::locate(ctxt, XML_FROM_PARSER, e);
        if (TXmlErrorScope *scope = TXmlErrorScope::current())
            scope->setParseError(e);
        xmlStopParser(ctxt);
        ctxt->errNo = XML_ERR_NO_MEMORY;
    }
};

State *stateOf(void *ctx) {
    return static_cast<State *>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
}

// Attribute values come with "&" kept as "&#38;" (entities are not
// replaced); the tree builder turns it back, and so does this.
void attributeValue(const xmlChar *begin, const xmlChar *end, std::string &out) {
    const std::string_view v(reinterpret_cast<const char *>(begin), size_t(end - begin));
    out.clear();
    size_t pos = 0;
    for (size_t hit; (hit = v.find("&#38;", pos)) != std::string_view::npos; pos = hit + 5) {
        out.append(v, pos, hit - pos);
        out += '&';
    }
    out.append(v, pos, std::string_view::npos);
}

void onStartElement(void *ctx, const xmlChar *localname, const xmlChar *, const xmlChar *, int nb_namespaces,
                    const xmlChar **namespaces, int nb_attributes, int, const xmlChar **attributes) {
    State *s = stateOf(ctx);
    s->closeRun();
    if (s->pending)
        s->flush({});
    ++s->depth;
    s->pending = true;
    s->pendingName = view(localname);
    s->pendingDepth = s->depth;
    s->attrCount = 0;
    auto next = [s]() -> Attr & {
        if (s->attrs.size() <= s->attrCount)
            s->attrs.emplace_back();
        return s->attrs[s->attrCount++];
    };
    if (s->sinkOn) {
        // Namespace declarations first, as a reader lists them.
        for (int i = 0; i < nb_namespaces; ++i) {
            Attr &a = next();
            a.name = namespaces[2 * i] ? view(namespaces[2 * i]) : std::string_view("xmlns");
            a.value.assign(view(namespaces[2 * i + 1]));
            a.namespaceDecl = true;
        }
    }
    for (int i = 0; i < nb_attributes; ++i) {
        const xmlChar **at = attributes + 5 * i;
        const bool xmlId = at[1] && std::strcmp(reinterpret_cast<const char *>(at[1]), "xml") == 0 &&
                           std::strcmp(reinterpret_cast<const char *>(at[0]), "id") == 0;
        if (!s->sinkOn && !xmlId)
            continue;
        std::string *value = &s->scratch;
        if (s->sinkOn) {
            Attr &a = next();
            a.name = view(at[0]);
            a.namespaceDecl = false;
            value = &a.value;
        }
        attributeValue(at[3], at[4], *value);
        if (xmlId && xmlValidateNCName(reinterpret_cast<const xmlChar *>(value->c_str()), 1) != 0) {
            // The tree builder's check of xml:id, raised as it raises it.
            xmlParserCtxtPtr c = s->ctxt;
            TXmlParseError e =
                TXmlParseError::make(XML_DTD_XMLID_VALUE,
                                     QStringLiteral("xml:id : attribute value %1 is not an NCName")
                                         .arg(QString::fromStdString(*value)),
                                     c->input ? c->input->line : 0, c->input ? c->input->col : 0);
            if (TXmlErrorScope *scope = TXmlErrorScope::current())
                scope->setParseError(e);
            c->errNo = XML_DTD_XMLID_VALUE;
            c->valid = 0;
        }
    }
}

void onEndElement(void *ctx, const xmlChar *, const xmlChar *, const xmlChar *) {
    State *s = stateOf(ctx);
    s->closeRun();
    if (s->pending)
        s->flush({});
    --s->depth;
}

void onCharacters(void *ctx, const xmlChar *ch, int len) {
    stateOf(ctx)->text(State::Run::Text, ch, len);
}

void onCData(void *ctx, const xmlChar *ch, int len) {
    stateOf(ctx)->text(State::Run::CData, ch, len);
}

void onComment(void *ctx, const xmlChar *value) {
    State *s = stateOf(ctx);
    s->closeRun();
    s->childValue(view(value));
}

void onProcessingInstruction(void *ctx, const xmlChar *, const xmlChar *data) {
    State *s = stateOf(ctx);
    s->closeRun();
    s->childValue(view(data));
}

// A document type declaration is refused as every parse here refuses it;
// the guard that runs first has already said so for an unchanged file.
void onSubset(void *ctx, const xmlChar *name, const xmlChar *, const xmlChar *) {
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    TXmlParseError e =
        TXmlParseError::make(TXmlParseError::kDoctypeRefused,
                             QStringLiteral("DOCTYPE %1 refused").arg(QString::fromUtf8(view(name))),
                             ctxt->input ? ctxt->input->line : 0, ctxt->input ? ctxt->input->col : 0);
    if (TXmlErrorScope *scope = TXmlErrorScope::current())
        scope->setParseError(e);
    xmlStopParser(ctxt);
    ctxt->wellFormed = 0;
}
} // namespace

struct TXmlSchemaStream::Pattern {
    int chunk;
    int read;
    int progressEvery; // blocks
};

namespace {
constexpr TXmlSchemaStream::Pattern kLarge{1 << 16, 1 << 16, 1};
constexpr TXmlSchemaStream::Pattern kReaders{512, 4096, 128};
} // namespace

TXmlSchemaStream::Result TXmlSchemaStream::run(const QString &path, xmlSchemaPtr schema,
                                               const TXmlStream::Sink &sink, const Progress &progress,
                                               bool *valid, const std::atomic<bool> *cancel) {
    TXmlEntityLoader::install();
    if (valid)
        *valid = false;
    if (!TXmlParseGuard::prologAllowed(path))
        return Result::CannotOpen;
    const Result r = pass(path, schema, sink, progress, valid, cancel, kLarge);
    if (r != Result::Failed || (cancel && cancel->load()))
        return r;
    // The parse error as the reader words it: read again in its blocks, for
    // the error alone.
    TXmlErrorScope *outer = TXmlErrorScope::current();
    TXmlParseError exact;
    {
        TXmlErrorScope again;
        pass(path, nullptr, {}, {}, nullptr, cancel, kReaders);
        exact = again.parseError();
    }
    if (outer && exact.failed())
        outer->replaceParseError(exact);
    return r;
}

TXmlSchemaStream::Result TXmlSchemaStream::pass(const QString &path, xmlSchemaPtr schema,
                                                const TXmlStream::Sink &sink, const Progress &progress,
                                                bool *valid, const std::atomic<bool> *cancel,
                                                const Pattern &pattern) {
    const QByteArray name = QFile::encodeName(path);
    std::unique_ptr<xmlParserInputBuffer, FreeInputBuffer> in(
        xmlParserInputBufferCreateFilename(name.constData(), XML_CHAR_ENCODING_NONE));
    if (!in)
        return Result::CannotOpen;
    if (xmlBufUse(in->buffer) < size_t(kFirstBytes))
        xmlParserInputBufferRead(in.get(), kFirstBytes);
    const bool head = xmlBufUse(in->buffer) >= size_t(kFirstBytes);

    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = onStartElement;
    sax.endElementNs = onEndElement;
    sax.characters = onCharacters;
    sax.ignorableWhitespace = onCharacters;
    sax.cdataBlock = onCData;
    sax.comment = onComment;
    sax.processingInstruction = onProcessingInstruction;
    sax.internalSubset = onSubset;
    sax.externalSubset = onSubset;

    State state;
    state.sink = sink ? &sink : nullptr;
    state.sinkOn = bool(sink);
    // The plug keeps a pointer to the validation context: it must outlive
    // the plug, and the plug the parser context it is plugged into.
    XmlSchemaValidCtxtPtr vctxt;
    std::unique_ptr<xmlParserCtxt, FreeParserCtxt> ctxt(xmlCreatePushParserCtxt(
        &sax, nullptr, head ? reinterpret_cast<const char *>(xmlBufContent(in->buffer)) : nullptr,
        head ? kFirstBytes : 0, name.constData()));
    if (!ctxt)
        return Result::CannotOpen;
    state.ctxt = ctxt.get();
    ctxt->_private = &state;
    xmlCtxtUseOptions(ctxt.get(), kOptions);
    std::unique_ptr<xmlSchemaSAXPlugStruct, Unplug> plug;
    if (schema) {
        vctxt.reset(xmlSchemaNewValidCtxt(schema));
        if (vctxt)
            plug.reset(xmlSchemaSAXPlug(vctxt.get(), &ctxt->sax, &ctxt->userData));
        if (!plug)
            throw TError("nie można rozpocząć sprawdzania zgodności ze schematem XSD");
        // Schema errors name the line the parser is at, as with a reader.
        xmlSchemaValidateSetLocator(
            vctxt.get(),
            [](void *c, const char **file, unsigned long *line) {
                auto *p = static_cast<xmlParserCtxtPtr>(c);
                if (file)
                    *file = p->input ? p->input->filename : nullptr;
                if (line)
                    *line = p->input ? static_cast<unsigned long>(p->input->line) : 0;
                return 0;
            },
            ctxt.get());
    }

    size_t cur = head ? size_t(kFirstBytes) : 0;
    bool eof = false;
    long blocks = 0;
    auto push = [&](size_t n, bool terminate) {
        const int ret =
            xmlParseChunk(ctxt.get(), reinterpret_cast<const char *>(xmlBufContent(in->buffer)) + cur, int(n),
                          terminate ? 1 : 0);
        cur += n;
        if (progress && (++blocks % pattern.progressEvery) == 0)
            progress(xmlByteConsumed(ctxt.get()));
        return ret == 0 && ctxt->wellFormed;
    };
    bool ok = true;
    while (ok && !eof) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            ok = false;
            break;
        }
        if (xmlBufUse(in->buffer) < cur + size_t(pattern.chunk)) {
            const int got = xmlParserInputBufferRead(in.get(), pattern.read);
            if (got < 0) {
                ok = false;
                break;
            }
            if (got == 0) {
                eof = true;
                break;
            }
        }
        if (xmlBufUse(in->buffer) >= cur + size_t(pattern.chunk))
            ok = push(size_t(pattern.chunk), false);
        else
            ok = push(xmlBufUse(in->buffer) - cur, false);
        // Consumed input is dropped; the parser keeps its own copy.
        if (cur >= size_t(pattern.read) * 16) {
            const size_t dropped = xmlBufShrink(in->buffer, cur);
            cur -= dropped;
        }
    }
    if (ok)
        ok = push(xmlBufUse(in->buffer) - cur, true);
    if (ok) {
        state.closeRun();
        if (state.pending)
            state.flush({});
    }
    if (valid && vctxt)
        *valid = xmlSchemaIsValid(vctxt.get()) == 1;
    plug.reset();
    return ok ? Result::Read : Result::Failed;
}
