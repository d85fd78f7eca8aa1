#pragma once

#include <QByteArray>
#include <QString>

#include <libxml/parser.h>

// Every parse of XML in this program refuses a document type declaration:
// its entity declarations can blow a small file up to gigabytes, or change
// the text a file seems to hold, and a JPK file, a gateway answer or a
// style sheet never needs one. The refusal is raised as a parse error
// (TXmlParseError::kDoctypeRefused) into the active TXmlErrorScope, at the
// DOCTYPE itself, before any entity is read.
//
// Entry points that enforce it: TXmlDocument::load and loadXML (DOM, also
// used for gateway answers), TXmlStream::openReader (every streaming reader:
// validator, finder, dumper, joiner, loader), readFile/readMemory below
// (schemas, style sheets) and the loader that libxslt uses for xsl:import,
// xsl:include and document() (installed by TXslStylesheet).
class TXmlParseGuard {
public:
    // Installs the refusal on a parser context before it parses.
    static void install(xmlParserCtxtPtr ctxt);

    // DOM parses with the refusal; null on any failure (the error is in
    // the active TXmlErrorScope).
    static xmlDocPtr readFile(const QString &path, int options);
    static xmlDocPtr readMemory(const QByteArray &xml, const char *url, int options);

    // Reads the file only up to its root element, in time linear in what it
    // reads; false when a document type declaration comes before it or the
    // root's start tag is past TXmlLimits (the refusal is then raised). A
    // file that cannot be read or is broken there passes: its reader
    // reports it. readFile checks this first.
    static bool prologAllowed(const QString &path);

    // The loader libxslt uses for imported style sheets and document().
    static void installXsltLoader();
};
