/*
 * Loads an XSLT style sheet and applies it to parsed XML documents, giving the serialized result
 * as bytes. load() must succeed before transform(), which otherwise only reports an error. Both
 * start by clearing error_ and then direct libxslt's messages into it while they run, with
 * libxml2's collected errors as the fallback when libxslt said nothing.
 */
#include "jpkxml/XslStylesheet.h"

#include "jpkxml/XmlEntityLoader.h"
#include "jpkxml/XmlParseGuard.h"

#include <QFile>

#include <libexslt/exslt.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <mutex>

namespace {
struct FreePrefs {
    void operator()(xsltSecurityPrefs *p) const { xsltFreeSecurityPrefs(p); }
};
struct FreeCtxt {
    void operator()(xsltTransformContext *p) const { xsltFreeTransformContext(p); }
};

// Registers the loaders and the EXSLT functions once per process, even when several threads load
// their first style sheet together.
void initXslt() {
    static std::once_flag once;
    std::call_once(once, [] {
        TXmlEntityLoader::install();
        TXmlParseGuard::installXsltLoader();
        exsltRegisterAll();
    });
}

void dropGeneric(void *, const char *, ...) {}

// libxslt reports through its own generic channel; collect into a text.
void collectGeneric(void *ctx, const char *msg, ...) {
    auto *out = static_cast<QString *>(ctx);
    va_list args;
    va_start(args, msg);
    char buf[1024];
    // A message over 1023 bytes is cut, still terminated. Appending matters because libxslt may
    // deliver one message in several calls.
    vsnprintf(buf, sizeof buf, msg, args);
    va_end(args);
    out->append(QString::fromUtf8(buf));
}

// Forbids writing files, creating directories and network access; reading local files is left
// unrestricted.
std::unique_ptr<xsltSecurityPrefs, FreePrefs> restrictedPrefs() {
    std::unique_ptr<xsltSecurityPrefs, FreePrefs> prefs(xsltNewSecurityPrefs());
    xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
    xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
    xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
    xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
    return prefs;
}

// Puts the previous handler back on leaving, otherwise libxslt would keep a pointer to a sink that
// may be gone.
struct XsltErrorScope {
    explicit XsltErrorScope(QString *sink) {
        prev = xsltGenericError;
        prevCtx = xsltGenericErrorContext;
        xsltSetGenericErrorFunc(sink, sink ? collectGeneric : dropGeneric);
    }
    ~XsltErrorScope() { xsltSetGenericErrorFunc(prevCtx, prev); }
    xmlGenericErrorFunc prev;
    void *prevCtx;
};
} // namespace

void TXslStylesheet::Free::operator()(_xsltStylesheet *p) const {
    xsltFreeStylesheet(p);
}

TXslStylesheet::TXslStylesheet() = default;
TXslStylesheet::~TXslStylesheet() = default;

bool TXslStylesheet::load(const QString &path) {
    initXslt();
    error_.clear();
    // Dropped before parsing, so a failed load leaves no style sheet behind, not the earlier one.
    sheet_.reset();
    TXmlErrorScope errors;
    XsltErrorScope xsltErrors(&error_);
    // Style sheets are read with external resources allowed (local only).
    XmlDocPtr doc(TXmlParseGuard::readFile(path, XML_PARSE_NONET));
    if (!doc) {
        error_ = errors.parseError().failed() ? errors.parseError().positionMessage()
                                              : QStringLiteral("nie można odczytać pliku \"%1\"").arg(path);
        return false;
    }
    xsltStylesheetPtr sheet = xsltParseStylesheetDoc(doc.get());
    if (!sheet) {
        if (error_.isEmpty())
            error_ = errors.otherErrors().join(QLatin1Char('\n'));
        return false;
    }
    // Freeing the style sheet frees the document too, so keeping it in doc as well would free it
    // twice. On the failure path above, doc still owns it.
    doc.release(); // the style sheet owns its document now
    sheet_.reset(sheet);
    return true;
}

QByteArray TXslStylesheet::transform(const TXmlDocument &doc,
                                     const QList<QPair<QByteArray, QByteArray>> &params) {
    error_.clear();
    if (!sheet_ || doc.isNull()) {
        error_ = QStringLiteral("brak arkusza stylów lub dokumentu");
        return QByteArray();
    }
    TXmlErrorScope errors;
    XsltErrorScope xsltErrors(&error_);
    // libxslt expects name, value, name, value and a closing null. Values are XPath expressions,
    // so a text needs its own quotes, as in 'abc'. The pointers borrow from params.
    std::vector<const char *> p;
    for (const auto &kv : params) {
        p.push_back(kv.first.constData());
        p.push_back(kv.second.constData());
    }
    p.push_back(nullptr);

    std::unique_ptr<xsltTransformContext, FreeCtxt> ctxt(xsltNewTransformContext(sheet_.get(), doc.get()));
    if (!ctxt)
        return QByteArray();
    auto prefs = restrictedPrefs();
    // The context keeps only the pointer, so prefs must live until the transformation has ended.
    xsltSetCtxtSecurityPrefs(prefs.get(), ctxt.get());
    XmlDocPtr result(
        xsltApplyStylesheetUser(sheet_.get(), doc.get(), p.data(), nullptr, nullptr, ctxt.get()));
    // A result tree can exist even though the run failed or was stopped by xsl:message with
    // terminate, so the state is checked as well.
    if (!result || ctxt->state == XSLT_STATE_ERROR || ctxt->state == XSLT_STATE_STOPPED) {
        if (error_.isEmpty())
            error_ = errors.otherErrors().join(QLatin1Char('\n'));
        return QByteArray();
    }
    xmlChar *mem = nullptr;
    int size = 0;
    if (xsltSaveResultToString(&mem, &size, result.get(), sheet_.get()) < 0)
        return QByteArray();
    XmlCharPtr owned(mem);
    // An empty output gives an empty but non-null array, which sets it apart from the null array
    // of a failure.
    return mem ? QByteArray(reinterpret_cast<const char *>(mem), size) : QByteArray("");
}
