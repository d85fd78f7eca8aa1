#pragma once

#include "documents/TableColumns.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class TMoney;
class TXmlOut;

// What rebuilding a stored document needs to know of its form: the seam a
// new form plugs into. The export (TXmlUnLoaderDBToDOM::SaveDocToXML) reads
// the header and the rows through TDocumentQueries and hands them to the
// writer of the document's form; the writer decides the elements, their
// order and the control totals. One writer object serves one document.
class TFormWriter {
public:
    // A row table of the document and how its rows are written.
    struct Register {
        QString table;       // JPK_SPRZEDAZWIERSZE
        QString lpColumn;    // the rows' number, their order in the file
        std::string element; // SprzedazWiersz
    };
    // A column of a register's table and the element it is written as.
    using Field = std::pair<int, std::string>; // index in TTableColumns, element

    virtual ~TFormWriter() = default;

    // The writer of a stored header (TDocumentQueries::exportHeader) of
    // document idDoc; null when no writer knows its form. A writer may read
    // more of the document through db (throws TError when it cannot).
    static std::unique_ptr<TFormWriter> forHeader(const QSqlRecord &header, const QSqlDatabase &db,
                                                  int idDoc);

    // Why the document cannot be written (the user's words), or empty.
    virtual QString refusal(int idDoc) const = 0;
    // The declaration, the root element and everything before the rows.
    virtual void writeHead(TXmlOut &out) const = 0;
    // The row tables, in the order they are written.
    virtual QList<Register> registers() const = 0;
    // The columns of a register written for each row, in element order.
    virtual std::vector<Field> fields(const Register &reg, const TTableColumns &cols) const = 0;
    // The attributes of a row element (" typ=\"G\"" or nothing).
    virtual std::string rowAttributes() const = 0;
    // Whether an amount column counts into the register's control total:
    // 1 added, -1 taken off, 0 not counted.
    virtual int taxSign(const Register &reg, const QString &column) const = 0;
    // After the rows of a register that has any: its control totals.
    virtual void writeTotals(TXmlOut &out, const Register &reg, int rows, const TMoney &tax) const = 0;
    // After the last register: the end of the document.
    virtual void writeTail(TXmlOut &out) const = 0;

    // The depth of a row element (1: under the root).
    virtual int rowDepth() const { return 1; }
    // A column whose value (the column's name, the text) leaves a row out
    // of its register's control total; empty name: none.
    virtual std::pair<QString, std::string> skipMark(const Register &) const { return {}; }
    // The control totals are written for a register without rows too.
    virtual bool totalsWithoutRows() const { return false; }
    // A document without rows is still a document of this form.
    virtual bool completeWithoutRows() const { return false; }
};
