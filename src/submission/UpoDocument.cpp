/*
 * Parses a UPO and reads its elements by local name through field(), on which the named getters
 * rest, so a document has to be loaded first and with none they come back empty.
 */
#include "submission/UpoDocument.h"

#include "submission/GetUPO.h"

bool TUpoDocument::load(const QByteArray &xml) {
    xml_ = xml;
    return doc_.loadXML(xml);
}

// An empty ReadUpo() result sends the text itself to the parser, so a Status answer and a bare UPO
// share one way in.
bool TUpoDocument::loadAnswer(const QString &text) {
    const QByteArray upo = TGetUPO::ReadUpo(text);
    return load(upo.isEmpty() ? text.toUtf8() : upo);
}

QString TUpoDocument::field(const QString &localName) const {
    if (doc_.isNull())
        return QString();
    // Names are plain element names; anything else finds nothing.
    for (const QChar c : localName)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_'))
            return QString();
    const xmlNodePtr node = doc_.selectSingleNode(
        QStringLiteral("(//*[local-name()='%1'])[1]").arg(localName), xmlDocGetRootElement(doc_.get()));
    // An absent element and an empty one give the same empty text.
    return node ? TXmlDocument::text(node).trimmed() : QString();
}

QString TUpoDocument::NazwaPodmiotuPrzyjmujacego() const {
    return field(QStringLiteral("NazwaPodmiotuPrzyjmujacego"));
}

QString TUpoDocument::StempelCzasu() const {
    return DecodeStempel(field(QStringLiteral("StempelCzasu")));
}

QString TUpoDocument::Identyfikator2() const {
    const QString nip2 = field(QStringLiteral("NIP2"));
    return nip2.trimmed().isEmpty() ? field(QStringLiteral("PESEL2")) : nip2;
}

QString TUpoDocument::DecodeStempel(const QString &base64) {
    return QString::fromUtf8(QByteArray::fromBase64(base64.toLatin1()));
}
