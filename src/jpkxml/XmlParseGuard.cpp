#include "jpkxml/XmlParseGuard.h"

#include "jpkxml/XmlEntityLoader.h"
#include "jpkxml/XmlParseError.h"
#include "jpkxml/XmlPtr.h"

#include <QFile>

#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>
#include <libxslt/documents.h>
#include <libxslt/security.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <memory>
#include <mutex>

namespace {

// Per parse: what the hooks saw. Lives in ctxt->_private.
struct GuardState {
    bool doctype = false;
    bool stopAtRoot = false;
    TXmlParseError refusal;
};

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
        stop(static_cast<xmlParserCtxtPtr>(ctx));
        return;
    }
    xmlSAX2StartElementNs(ctx, localname, prefix, URI, nb_namespaces, namespaces, nb_attributes, nb_defaulted,
                          attributes);
}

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
    XmlParserCtxtPtr ctxt(xmlCreateURLParserCtxt(QFile::encodeName(path).constData(), options));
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
        XmlParserCtxtPtr ctxt(xmlCreateURLParserCtxt(QFile::encodeName(path).constData(), XML_PARSE_NONET));
        if (!ctxt)
            return true;
        ctxt->_private = &state;
        install(ctxt.get());
        xmlParseDocument(ctxt.get());
    }
    if (state.doctype)
        if (TXmlErrorScope *scope = TXmlErrorScope::current())
            scope->setParseError(state.refusal);
    return !state.doctype;
}

void TXmlParseGuard::installXsltLoader() {
    static std::once_flag once;
    std::call_once(once, [] { xsltSetLoaderFunc(xsltLoader); });
}
