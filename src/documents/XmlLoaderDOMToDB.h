#pragma once

#include "common/Money.h"
#include "jpkxml/XmlDocument.h"
#include "jpkxml/XmlParseError.h"
#include "jpkxml/XmlPtr.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TFbTransaction;
class TLoaderRowTable;
struct TFormDescription;
class TXmlValidator;

// Loads one merged JPK_VAT file into the database under a document key: the
// header row (with the subject data the document keeps), every sale and
// purchase row (in batches), and the three HTML fragments (header, control
// totals, VAT-7 totals). The file is read once, as a stream, and validated
// against its variant's schema in the same pass (the control elements may
// be absent); the header elements are kept, the rows pass through. The
// amounts are added up exactly on the way (TMoney) for the totals.
//
// The loader does not branch on the variant for the header; JPK_VAT(1) rows,
// whose elements have other names, are mapped onto the same columns.
// Any failure throws TDocumentError (a std::runtime_error) with a Polish
// message naming, where it applies, the row and the field. The loader starts no
// transaction: the caller owns it and hands it to LoadDocsToDB.
class TXmlLoaderDOMToDB {
public:
    using Progress = std::function<void(qint64 done, qint64 total)>;
    // Called before each step ("header", "rows" before every batch,
    // "html-head", "html-sum", "html-vat7"); a hook that throws fails it.
    using StepHook = std::function<void(const char *step)>;

    // db: the Firebird connection (its tables are read through it);
    // sPathXSD: the schemas the file is validated against; sPathXSL: the
    // style sheets of the fragments.
    TXmlLoaderDOMToDB(const QSqlDatabase &db, const QString &sPathXSD, const QString &sPathXSL);
    virtual ~TXmlLoaderDOMToDB();
    TXmlLoaderDOMToDB(const TXmlLoaderDOMToDB &) = delete;
    TXmlLoaderDOMToDB &operator=(const TXmlLoaderDOMToDB &) = delete;

    void setProgress(Progress progress) { progress_ = std::move(progress); }
    void setStepHook(StepHook hook) { stepHook_ = std::move(hook); }

    // Opens the file and reads it up to the first row: the root's
    // namespaces, Naglowek and Podmiot1. Throws when the file cannot be read,
    // is not well-formed or not valid there, or its WariantFormularza is not
    // 1, 2 or 3.
    void OpenFile(const QString &xmlFile);

    // The header document: root JPK in NS (with xmlns:etd when the file has
    // it) holding copies of the file's Naglowek and Podmiot1.
    const TXmlDocument &HeaderDocument() const { return headerDoc_; }
    QString GetNS() const { return NS; }
    QString GetETDNS() const { return ETDNS; }
    int jpkVariant() const { return variant_; }
    // The file's form (after OpenFile).
    const TFormDescription *form() const { return form_; }

    // The tables a form's rows and declaration are kept in.
    static QString saleTable(const TFormDescription &form);
    static QString purchaseTable(const TFormDescription &form);
    static const char *const DeclarationTable;

    // Reads the rest of the file into the database under idDoc, in tr:
    // rows, the header row (only when there are rows), then the fragments.
    // Throws a refusal when the file turns out invalid or a value does not
    // fit; the caller's transaction then takes back what was written.
    // Returns saleCount + purchaseCount.
    int LoadDocsToDB(int idDoc, TFbTransaction &tr);

    // The documents the control-total and VAT-7 fragments were made from
    // (null when the file had no rows).
    const TXmlDocument &ControlDocument() const { return controlDoc_; }
    const TXmlDocument &Vat7Document() const { return vat7Doc_; }

    int saleCount() const { return saleCount_; }
    int purchaseCount() const { return purchaseCount_; }

private:
    void step(const char *name) const;
    [[noreturn]] void failParse() const;
    void checkSchema() const;
    void loadRows(int idDoc);
    void checkTotals() const;
    TMoney podatekNalezny() const;
    TMoney podatekNaliczony() const;
    void LoadHeaderToDB(int idDoc);
    void loadDeclaration(int idDoc);
    xmlNodePtr declarationElement() const;
    void appendV7Sums(xmlNodePtr root) const;
    void SaveHeaderHTML(int idDoc);
    void SaveSumControlHTML(int idDoc);
    void SaveVat7HTML(int idDoc);
    TXmlDocument CreateJPKDocument() const;
    TXmlDocument GetHeaderDocument() const;
    QString transform(const TXmlDocument &doc, const QString &xslFile) const;
    void insertHtml(const char *table, int idDoc, const QString &html);
    void reportProgress(bool force = false);

    std::unique_ptr<TXmlErrorScope> errors_;
    int readState_ = 0; // last result of the reader: 1 on a node, 0 at the end, -1 failed
    QSqlDatabase db_;   // reads (the tables' columns)
    TFbTransaction *tr_ = nullptr;
    QString file_;
    QString sPathXSL;
    QString sPathXSD;
    QString NS;
    QString ETDNS;
    int variant_ = 0;
    const TFormDescription *form_ = nullptr;
    bool v7_ = false;
    bool ewidencja_ = false; // a JPK_V7 file's registers are present
    TXmlDocument declDoc_;   // a JPK_V7 file's Deklaracja, when it has one
    int saleCount_ = 0;
    int purchaseCount_ = 0;
    qint64 fileSize_ = 0;
    qint64 lastProgress_ = -1;
    // The validation context must outlive the reader plugged into it.
    std::unique_ptr<TXmlValidator> validator_;
    XmlSchemaValidCtxtPtr vctxt_;
    XmlTextReaderPtr reader_;
    TXmlDocument headerDoc_;
    TXmlDocument controlDoc_;
    TXmlDocument vat7Doc_;
    std::unique_ptr<TLoaderRowTable> sale_;
    std::unique_ptr<TLoaderRowTable> purchase_;
    Progress progress_;
    StepHook stepHook_;
};
