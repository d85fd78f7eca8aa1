#pragma once

#include "jpkxml/XmlDocument.h"

#include <QMap>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>

// Rebuilds a stored document as a JPK_VAT file in the element order and the
// namespaces of its variant, and builds small one-row documents (a sale row,
// a purchase row, the company, the send information) for the style sheets.
// Layout: CR LF line ends, TAB indentation. The whole file is written as a
// stream, row by row, so memory stays flat whatever the document's size.
class TXmlUnLoaderDBToDOM {
public:
    // Reads the document's variant (0 when the document has no header row)
    // through db (the data module's, or a worker thread's own).
    TXmlUnLoaderDBToDOM(int idDoc, QSqlDatabase db);
    virtual ~TXmlUnLoaderDBToDOM();
    TXmlUnLoaderDBToDOM(const TXmlUnLoaderDBToDOM &) = delete;
    TXmlUnLoaderDBToDOM &operator=(const TXmlUnLoaderDBToDOM &) = delete;

    // Rows written (sale + purchase); 0 = nothing saved, errorText() says
    // why (no such document, no rows, a JPK_VAT(1) company address that is
    // incomplete). Throws std::runtime_error when the file cannot be written;
    // the target is replaced only by a complete file.
    int SaveDocToXML(int idDoc, const QString &Filename);
    QString errorText() const { return error_; }

    // A new document with only the declaration and the root JPK.
    TXmlDocument GetDOMDocument();
    // One-row documents from one row (amounts as text). The element goes
    // under the root: SprzedazWiersz, ZakupWiersz, Podmiot1, SendInfo.
    TXmlDocument GetDomSingleSale(const QSqlRecord &row);
    TXmlDocument GetDomSinglePurchase(const QSqlRecord &row);
    TXmlDocument GetDomSubject(const QSqlRecord &row);
    TXmlDocument GetDomSendInfo(const QSqlRecord &row);

    int WariantFormularza() const { return wariant_; }
    QString GetNS() const { return NS; }
    QString GetETDNS() const { return ETDNS; }

    // Trims, folds TAB/CR/LF to blanks, resolves entity texts and doubled
    // blanks; the writer escapes the result once.
    static QString CleanText(const QString &text);

private:
    TXmlDocument GetDomSingle(const QString &element, const QSqlRecord &row);
    QString ElementName(const QString &column) const;
    QString FieldValue(const QString &column, const QString &element, const QVariant &value) const;

    QSqlDatabase db_;
    QMap<QString, QString> Dictionary;
    QString NS;
    QString ETDNS;
    int wariant_ = 0;
    QString error_;
};
