#include "documents/XmlUnLoaderDBToDOM.h"

TXmlUnLoaderDBToDOM::TXmlUnLoaderDBToDOM(int) {}
TXmlUnLoaderDBToDOM::~TXmlUnLoaderDBToDOM() = default;

int TXmlUnLoaderDBToDOM::SaveDocToXML(int, const QString &) {
    error_ = QStringLiteral("not built yet");
    return 0;
}

TXmlDocument TXmlUnLoaderDBToDOM::GetDOMDocument() {
    TXmlDocument doc;
    doc.createRoot(QStringLiteral("JPK"), NS);
    return doc;
}

TXmlDocument TXmlUnLoaderDBToDOM::GetDomSingle(const QString &, const QSqlRecord &) {
    return GetDOMDocument();
}
TXmlDocument TXmlUnLoaderDBToDOM::GetDomSingleSale(const QSqlRecord &row) {
    return GetDomSingle(QStringLiteral("SprzedazWiersz"), row);
}
TXmlDocument TXmlUnLoaderDBToDOM::GetDomSinglePurchase(const QSqlRecord &row) {
    return GetDomSingle(QStringLiteral("ZakupWiersz"), row);
}
TXmlDocument TXmlUnLoaderDBToDOM::GetDomSubject(const QSqlRecord &row) {
    return GetDomSingle(QStringLiteral("Podmiot1"), row);
}
TXmlDocument TXmlUnLoaderDBToDOM::GetDomSendInfo(const QSqlRecord &row) {
    return GetDomSingle(QStringLiteral("SendInfo"), row);
}

QString TXmlUnLoaderDBToDOM::CleanText(const QString &text) {
    return text;
}
