#pragma once

#include "forms/DeclarationSheet.h"
#include "printing/Report.h"

#include <QString>

// The printed declaration VAT-7 / VAT-7K of a JPK_V7 document: A4 pages,
// the header (taxpayer's NIP, period, the form's name), sections A to G with
// each position in a framed box holding its number and value (amounts in
// whole złoty), the caption beside it, then the register rows marked DI and
// OFF. Lines flow onto further pages whole; a section going on repeats its
// title and columns, a long text (ORD-ZU) breaks between lines. Every page
// has a footer with the form, the NIP, the period and "Strona N z M".
//
// Building measures texts, so it needs a QGuiApplication (offscreen will
// do), as painting does.
class TDeclarationReport {
public:
    static TReport build(const TDeclarationSheet &sheet);

    // Writes the declaration to a PDF file (*pages: how many it has); false
    // with a Polish message in *error.
    static bool writePdf(const TDeclarationSheet &sheet, const QString &fileName, QString *error = nullptr,
                         int *pages = nullptr);

    // A value as the form shows it: amounts "-1 234 567" (blanks between
    // thousands), a mark "1 – tak", texts as they are.
    static QString valueText(const TDeclarationSheet::Box &box);
    // The name of the memo that holds a box's value ("valP_20"), for
    // finding it on the page.
    static QString valueObject(const QString &boxName);
};
