/*
 * Feeds the inherited list window with the purchase register's names, columns and texts, through
 * entry points that pass PurchaseKind() on. ShowDocument asks CheckRows first, so a document
 * without purchase rows ends in a message and no window is built.
 */
#include "documents_ui/ShowPurchaseList.h"

const TListKind &TShowPurchaseList::PurchaseKind() {
    // Built on the first call and kept until the program ends, so references to it stay valid for
    // as long as a window lives. The leading true turns the inherited code to purchase rows.
    static const TListKind kind{
        true,
        QStringLiteral("JPK_ZAKUPWIERSZE"),
        QStringLiteral("LPZAKUPU"),
        QStringLiteral("NAZWADOSTAWCY"),
        {{QStringLiteral("LPZAKUPU"), QStringLiteral("LP"), 40, false},
         {QStringLiteral("NRDOSTAWCY"), QStringLiteral("NIP DOSTAWCY"), 90, false},
         {QStringLiteral("NAZWADOSTAWCY"), QStringLiteral("NAZWA DOSTAWCY"), 200, false},
         {QStringLiteral("DOWODZAKUPU"), QStringLiteral("NR DOKUMENTU"), 110, false},
         {QStringLiteral("DATAZAKUPU"), QStringLiteral("DATA ZAK."), 80, true},
         {QStringLiteral("DATAWPLYWU"), QStringLiteral("DATA WPŁ."), 80, true},
         {QStringLiteral("NETTO"), QStringLiteral("NETTO"), -90, false},
         {QStringLiteral("VAT"), QStringLiteral("VAT"), -80, false},
         {QStringLiteral("BRUTTO"), QStringLiteral("BRUTTO"), -90, false},
         {QStringLiteral("KSEF"), QStringLiteral("KSeF"), 120, false},
         {QStringLiteral("ZNACZNIKI"), QStringLiteral("ZNACZNIKI"), 90, false}},
        QStringLiteral("jpk-list-doc-purchase.xsl"),
        QStringLiteral("Taliron - Dokumenty Zakupów"),
        QStringLiteral("JPK nr: "),
        QStringLiteral("Brak dokumentów zakupu do wyświetlenia"),
    };
    return kind;
}

TShowPurchaseList::TShowPurchaseList(const TPathInit &paths, TdmJPK &dm, QWidget *AOwner, int idDok)
    : TShowSaleList(paths, dm, AOwner, idDok, PurchaseKind()) {
    // The base constructor has already built the whole window from the purchase kind; just the
    // name is left to set.
    setObjectName(QStringLiteral("ShowPurchaseList"));
}

int TShowPurchaseList::DocumentRows(TdmJPK &dm, int idDok) {
    return TShowSaleList::DocumentRows(dm, PurchaseKind(), idDok);
}

void TShowPurchaseList::ShowDocument(const TPathInit &paths, TdmJPK &dm, int idDok, QWidget *owner) {
    if (!CheckRows(dm, PurchaseKind(), idDok, owner))
        return;
    TShowPurchaseList window(paths, dm, owner, idDok);
    window.PokazListeDokumentow();
}
