#pragma once

#include <QString>
#include <QStringList>

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

// A load failure as the callers report it: libxml2's own reason and where it
// happened. errorCode 0 means no error.
struct TXmlParseError {
    // Codes of our own, beside libxml2's.
    static constexpr int kDoctypeRefused = 10001; // the document declares a document type
    static constexpr int kCannotRead = 10002;     // missing or unreadable file
    static constexpr int kEmptyFile = 10003;      // zero bytes

    int errorCode = 0;
    QString reason;
    int line = 0;
    int linepos = 0;
    qint64 filepos = 0;
    // The document ended while elements were still open.
    bool truncated = false;

    bool failed() const { return errorCode != 0; }
    // What went wrong in a Polish sentence, for the common kinds.
    QString sentence() const;
    // The sentence with the line and column, then libxml2's text for the
    // expert: "sentence (linia n, znak n). Szczegóły: reason, Linia : n,
    // Numer znaku w linii: n, Numer znaku w pliku : n"
    QString positionMessage() const;

    static TXmlParseError make(int code, const QString &reason, int line = 0, int linepos = 0);
};

// Catches every error libxml2 raises on this thread while the scope lives, so
// nothing is printed to stderr and the caller can sort parse errors from
// schema errors. Scopes nest: the previous handler comes back on exit.
class TXmlErrorScope {
public:
    explicit TXmlErrorScope(int schemaErrorCap = 100);
    ~TXmlErrorScope();
    TXmlErrorScope(const TXmlErrorScope &) = delete;
    TXmlErrorScope &operator=(const TXmlErrorScope &) = delete;

    // First error of the parser itself (well-formedness, namespaces, I/O,
    // encoding); errorCode 0 when there was none.
    const TXmlParseError &parseError() const { return parseError_; }
    // Schema validity errors, in the order raised, at most the cap; each in
    // Polish for the common kinds, naming the line, the element and the
    // value, with libxml2's text after it.
    const QStringList &schemaErrors() const { return schemaErrors_; }
    int schemaErrorCount() const { return schemaErrorCount_; }
    // Everything else of level error or worse (schema compilation, XPath, XSLT).
    const QStringList &otherErrors() const { return otherErrors_; }

    void clear();
    // Records a parse error of our own as if the parser had raised it (the
    // first one counts).
    void setParseError(const TXmlParseError &error);
    // Puts error in place of the parse error recorded so far.
    void replaceParseError(const TXmlParseError &error) { parseError_ = error; }
    // The innermost scope of this thread; null when none is active.
    static TXmlErrorScope *current();

    // libxml2's message without its trailing line break.
    static QString messageOf(const xmlError *err);
    // A schema validity error as schemaErrors() words it.
    static QString schemaMessage(const xmlError *err);
    // Fills in where a parse error of domain stopped: the byte and whether
    // the file was cut short (pe.errorCode set).
    static void locate(xmlParserCtxtPtr ctxt, int domain, TXmlParseError &pe);

private:
    static void onError(void *self, xmlErrorPtr err);

    TXmlParseError parseError_;
    QStringList schemaErrors_;
    int schemaErrorCount_ = 0;
    int schemaErrorCap_;
    QStringList otherErrors_;
    xmlStructuredErrorFunc prevStructured_;
    void *prevStructuredCtx_;
    xmlGenericErrorFunc prevGeneric_;
    void *prevGenericCtx_;
};
