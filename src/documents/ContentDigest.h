#pragma once

#include <libxml/tree.h>

#include <QCryptographicHash>
#include <QString>
#include <QStringList>

#include <string>
#include <string_view>

// What recognises one document stored twice by accident (merged again after
// a crash that came between the store and the removal of its group, or the
// same document saved again by another program): the taxpayer, form and
// period of the header and every row, as parsed, in a canonical form, so
// that the encoding, a byte order mark, line ends, namespace prefixes,
// indentation and the writing of an amount ("1000" or "1000.00") do not
// count. The creation time and the subject's name and town, which a second
// merge may write otherwise, do not count either; nor do the control
// totals, which the rows decide (a merge's working file has none). Fed with
// the rows as the store reads them, so the file is parsed once. SHA-256 in
// Base64 (44 characters), told by its length from the 64 hexadecimal digits
// of the digest earlier versions stored. The form is told by its system code
// and schema version, the period also by year, month and quarter (JPK_V7
// has no DataOd/DataDo), and a JPK_V7 declaration counts position by
// position.
class TContentDigest {
public:
    // header: the header dump of the file (name=value lines).
    explicit TContentDigest(const QStringList &header);

    // One row element (SprzedazWiersz, ZakupWiersz) with its fields.
    void addRow(const xmlNode *row);
    // A JPK_V7 declaration (Deklaracja): every position with its value.
    void addDeclaration(const xmlNode *declaration);
    QString result() const;

    // The digest earlier versions stored: the same header fields and every
    // byte after the subject, SHA-256 in hex. Documents stored before keep
    // it, so a file is looked up by both while such documents are stored.
    // Empty when the file cannot be read.
    static QString ofBytes(const QString &file, const QStringList &header);

private:
    void add(std::string_view name, std::string_view value, char mark);

    QCryptographicHash hash_{QCryptographicHash::Sha256};
    std::string amount_;
    std::string row_; // the canonical text of the row being added
};
