#pragma once

#include "common/Money.h"
#include "jpkxml/XmlDocument.h"

#include <QString>

#include <functional>
#include <map>

// A small document with what a view needs of one JPK file, taken in one
// streaming pass, so a file of hundreds of megabytes is never held in
// memory as a whole:
//   - the root as in the file (name, namespace and its declarations),
//   - copies of the first Naglowek and Podmiot1,
//   - except for Header: SprzedazCtrl and ZakupCtrl as the file has them
//     (computed from the rows when the file lacks them),
//   - for Totals: one SprzedazWiersz and one ZakupWiersz holding the sum of
//     every K_ field over all rows of their kind (the VAT-7 preview),
//   - for SaleRows / PurchaseRows: every row of that kind (the document list).
class TJpkExtract {
public:
    enum class What {
        Header,      // stops reading after the header: the counts stay 0
        Controls,    // header and control elements
        Totals,      // header, control elements and one row of totals per kind
        SaleRows,    // header, every SprzedazWiersz, control elements
        PurchaseRows // header, every ZakupWiersz, control elements
    };
    using Progress = std::function<void(qint64 done, qint64 total)>;

    struct Result {
        int saleCount = 0;
        int purchaseCount = 0;
        std::map<int, TMoney> saleTotals;     // K_ number -> sum
        std::map<int, TMoney> purchaseTotals; // K_ number -> sum
    };

    // False when the file cannot be read or is not well-formed (error says
    // why); doc is then left empty.
    static bool build(const QString &file, TXmlDocument &doc, What what, Result *result = nullptr,
                      QString *error = nullptr, const Progress &progress = {});

    // Only the numbers of rows of each kind (a streaming count).
    static bool countRows(const QString &file, int *saleCount, int *purchaseCount,
                          const Progress &progress = {});
};
