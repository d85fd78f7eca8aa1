#pragma once

#include "documents_ui/ShowSaleList.h"

// The purchase register of one stored document: TShowSaleList over the
// purchase rows (LP, supplier's number and name, purchase date), rendered by
// jpk-list-doc-purchase.xsl.
class TShowPurchaseList : public TShowSaleList {
    Q_OBJECT
public:
    TShowPurchaseList(const TPathInit &paths, TdmJPK &dm, QWidget *AOwner, int idDok);

    // The document's purchase rows; -1 when the database cannot say.
    static int DocumentRows(TdmJPK &dm, int idDok);
    // Opens the window when the document has purchase rows, otherwise gives
    // "Brak dokumentów zakupu do wyświetlenia".
    static void ShowDocument(const TPathInit &paths, TdmJPK &dm, int idDok, QWidget *owner = nullptr);
    static const TListKind &PurchaseKind();
};
