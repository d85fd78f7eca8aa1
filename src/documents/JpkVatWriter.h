#pragma once

#include "documents/FormWriter.h"
#include "jpkxml/JpkVariant.h"

#include <QMap>

// The writer of JPK_VAT(1), (2) and (3): the header and subject of each
// variant, the rows with the element names of the variant (JPK_VAT(1) has
// names and a purchase numbering of its own), and the control totals.
class TJpkVatWriter : public TFormWriter {
public:
    // header: a stored header of variant 1, 2 or 3.
    explicit TJpkVatWriter(const QSqlRecord &header);

    // Whether this writer writes the variant.
    static bool writes(int wariant);
    // Column name (upper case) -> element name of the rows of variants 2
    // and 3 and of the one-row documents; a column not listed keeps its name.
    static const QMap<QString, QString> &dictionary();

    QString refusal(int idDoc) const override;
    void writeHead(TXmlOut &out) const override;
    QList<Register> registers() const override;
    std::vector<Field> fields(const Register &reg, const TTableColumns &cols) const override;
    std::string rowAttributes() const override;
    int taxSign(const Register &reg, const QString &column) const override;
    void writeTotals(TXmlOut &out, const Register &reg, int rows, const TMoney &tax) const override;
    void writeTail(TXmlOut &out) const override;

private:
    QVariant value(const char *column) const;
    QString text(const char *column) const;
    // A subject field, cleaned as every text of the file.
    QString subject(const char *column) const;
    void writeSubject(TXmlOut &out) const;
    bool isSale(const Register &reg) const;

    QSqlRecord header_;
    int wariant_ = 0;
    TJpkVariant variant_;
};
