#pragma once

#include "jpkxml/XmlDocument.h"
#include "jpkxml/XslStylesheet.h"

#include <QString>
#include <QStringList>

#include <memory>

// Turns JPK documents into HTML through the style sheets of the "xsd"
// folder. Every form returns something a view can show: a failure becomes
// the error page (ErrorPage), never an exception.
//
// Style sheets are found without regard to letter case: "jpk-Head.xsl" and
// "jpk-head.xsl" name one file. They run with no network access and may not
// write files (TXslStylesheet). The sheets may call the exact-decimal
// functions of the namespace TXmlTransormer::ExtensionNs (registered by the
// first transformer created):
//   tal:suma(x, ...)      sum of every argument (node-sets: each node's
//                         text; others: their text) as "-1234.56"; empty
//                         text when some value is not a decimal number
//   tal:roznica(a, b)     tal:suma(a) minus tal:suma(b)
//   tal:sumy(nodes)       one element K_nn per K_ field among the children
//                         and grandchildren of the nodes, holding its
//                         exact sum (empty when a value is not a number):
//                         every total of a register in one pass
class TXmlTransormer {
public:
    // sPathXSL: where common-style.xsl is read from before any style sheet
    // was named (an error page); empty: only a sheet's own folder.
    explicit TXmlTransormer(const QString &sPathXSL = QString());
    virtual ~TXmlTransormer();
    TXmlTransormer(const TXmlTransormer &) = delete;
    TXmlTransormer &operator=(const TXmlTransormer &) = delete;

    static constexpr const char *ExtensionNs = "urn:taliron:xslt";

    // Loads a style sheet; null when it cannot be found or compiled, and
    // LoadError() then says why (in Polish, with libxml2's reason).
    std::unique_ptr<TXslStylesheet> GetXSLDocument(const QString &xslFile);
    const QString &LoadError() const { return loadError_; }

    // 1: an XML file and a style sheet. A file that does not parse gives the
    // error page "Niepoprawny Plik JPK".
    QString TransformXMLToHTML(const QString &xmlFile, const QString &xslFile);
    // 2: an XML file and several style sheets (as form 4).
    QString TransformXMLToHTML(const QString &xmlFile, const QStringList &xslFiles);
    // 3: a document in memory and a style sheet: the sheet's whole output.
    QString TransformXMLToHTML(const TXmlDocument &xml, const QString &xslFile);
    // 4: a document and several style sheets: one page holding the bodies of
    // every sheet's output inside a "tlo-VAT-7" block; one sheet only gives
    // form 3's page unchanged.
    QString TransformXMLToHTML(const TXmlDocument &xml, const QStringList &xslFiles);
    // 5: a document and a style sheet loaded before (GetXSLDocument), for
    // windows that render many documents with one sheet.
    QString TransformXMLToHTML(const TXmlDocument &xml, TXslStylesheet &xsl);
    // 5 with the result of GetXSLDocument as it came: null gives the error
    // page with LoadError().
    QString TransformXMLToHTML(const TXmlDocument &xml, TXslStylesheet *xsl);

    // The common CSS block ("<style ...>...</style>" of common-style.xsl,
    // without tabs and line breaks); filled on first use, then kept.
    QString Style;

    // The text between the first <body> and the first </body>; empty when
    // either is missing.
    static QString ExtractBody(const QString &html);
    // A whole page around a stored fragment, with the given style block.
    static QString WrapPage(const QString &style, const QString &body);
    // Reads common-style.xsl from folder (a folder or a file in it) and
    // returns its style block; empty when it cannot be read.
    static QString ReadCommonStyle(const QString &folder);
    // The existing file that path names without regard to letter case in
    // its file name; path itself when none does.
    static QString FindStyleSheet(const QString &path);

    // The page shown in place of a failed transformation. The message is
    // shown as text; one that tells of exhausted memory is replaced by the
    // low-memory message.
    QString ErrorPage(const QString &message);
    static bool IsLowMemoryMessage(const QString &message);
    static const QString &LowMemoryMessage();

private:
    // Loads Style from the folder of path (or the known folder) when empty.
    void ensureStyle(const QString &path = QString());
    QString transformWith(const TXmlDocument &xml, TXslStylesheet &xsl);

    QString sPathXSL;
    QString loadError_;
    QString lastFolder_;
};
