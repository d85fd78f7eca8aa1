#pragma once

#include "documents/FormWriter.h"
#include "forms/FormDescription.h"

#include <QMap>
#include <QVariant>

// The writer of JPK_V7M and JPK_V7K (1), (2) and (3), from the form's
// description: the header and the taxpayer (a person or not), the
// declaration as stored (what the schema fixes comes from the form), and in
// Ewidencja the rows in the element order of the form with the control
// totals by its formulas, FP rows left out.
class TJpkV7Writer : public TFormWriter {
public:
    // header: a stored header of the form; the declaration is read through
    // db (throws TError when it cannot be).
    TJpkV7Writer(const QSqlRecord &header, const TFormDescription &form, const QSqlDatabase &db, int idDoc);

    QString refusal(int idDoc) const override;
    void writeHead(TXmlOut &out) const override;
    QList<Register> registers() const override;
    std::vector<Field> fields(const Register &reg, const TTableColumns &cols) const override;
    std::string rowAttributes() const override { return std::string(); }
    int taxSign(const Register &reg, const QString &column) const override;
    void writeTotals(TXmlOut &out, const Register &reg, int rows, const TMoney &tax) const override;
    void writeTail(TXmlOut &out) const override;
    int rowDepth() const override { return 2; }
    std::pair<QString, std::string> skipMark(const Register &reg) const override;
    bool totalsWithoutRows() const override { return ewidencja_; }
    bool completeWithoutRows() const override { return true; }

private:
    QString text(const char *column) const;
    QString subject(const char *column) const;
    bool isSale(const Register &reg) const;
    void writeDeclaration(TXmlOut &out) const;

    QSqlRecord header_;
    const TFormDescription &form_;
    bool ewidencja_ = false;
    bool hasDeclaration_ = false;
    QMap<QString, QVariant> declaration_; // column -> stored value
    QMap<QString, int> saleSigns_, purchaseSigns_;
};
