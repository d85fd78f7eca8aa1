#include "documents_ui/ShowPurchaseList.h"

const TListKind &TShowPurchaseList::PurchaseKind() {
    static const TListKind kind{
        true,
        QStringLiteral("JPK_ZAKUPWIERSZE"),
        QStringLiteral("LPZAKUPU"),
        QStringLiteral("NAZWADOSTAWCY"),
        {{QStringLiteral("LPZAKUPU"), QStringLiteral("LP"), 40, false},
         {QStringLiteral("NRDOSTAWCY"), QStringLiteral("NR. DOSTAWCY"), 100, false},
         {QStringLiteral("NAZWADOSTAWCY"), QStringLiteral("NAZWA DOSTAWCY"), 200, false},
         {QStringLiteral("DATAZAKUPU"), QStringLiteral("DATA ZAK."), 80, true}},
        QStringLiteral("jpk-list-doc-purchase.xsl"),
        QStringLiteral("Taliron - Dokumenty Zakupów"),
        QStringLiteral("JPK Nr.: "),
        QStringLiteral("Brak dokumentów zakupu do wyświetlenia"),
    };
    return kind;
}

TShowPurchaseList::TShowPurchaseList(QWidget *AOwner, int idDok)
    : TShowSaleList(AOwner, idDok, PurchaseKind()) {
    setObjectName(QStringLiteral("ShowPurchaseList"));
}

int TShowPurchaseList::DocumentRows(int idDok) {
    return TShowSaleList::DocumentRows(PurchaseKind(), idDok);
}

void TShowPurchaseList::ShowDocument(int idDok, QWidget *owner) {
    if (!CheckRows(PurchaseKind(), idDok, owner))
        return;
    TShowPurchaseList window(owner, idDok);
    window.PokazListeDokumentow();
}
