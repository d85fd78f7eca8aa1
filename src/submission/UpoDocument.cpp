/*
 * Reads single fields out of a UPO and decides whether it may stand as a receipt. A document is
 * loaded first, bare or out of a status answer, and field and has then search the parsed tree by
 * local name; before a load they find nothing. Refusal builds its own object and runs its tests
 * from the raw bytes to the contents, stopping at the first that fails.
 */
#include "submission/UpoDocument.h"

#include "submission/GetUPO.h"

bool TUpoDocument::load(const QByteArray &xml) {
    // The bytes are kept even when parsing fails, so isLoaded, not xml(), tells whether there is a
    // document.
    xml_ = xml;
    return doc_.loadXML(xml);
}

bool TUpoDocument::loadAnswer(const QString &text) {
    // If the text yields no "Upo" member it is taken as the UPO itself, so both forms can be
    // passed in.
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
    // The parentheses make [1] pick the first match in the whole document; without them it would
    // mean the first under each parent. The name is put inside a quoted XPath string, which is why
    // the loop above turns away quotes.
    const xmlNodePtr node = doc_.selectSingleNode(
        QStringLiteral("(//*[local-name()='%1'])[1]").arg(localName), xmlDocGetRootElement(doc_.get()));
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

bool TUpoDocument::has(const QString &localName) const {
    if (doc_.isNull())
        return false;
    for (const QChar c : localName)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_'))
            return false;
    return doc_.selectSingleNode(QStringLiteral("(//*[local-name()='%1'])[1]").arg(localName),
                                 xmlDocGetRootElement(doc_.get())) != nullptr;
}

// An empty result means accepted. The caller may pass null for warning; otherwise it is cleared
// first, so no text from an earlier call remains.
QString TUpoDocument::Refusal(const QByteArray &xml, const QString &reference, const QString &digest,
                              QString *warning) {
    if (warning)
        warning->clear();
    if (xml.trimmed().isEmpty())
        return QStringLiteral("odpowiedź nie zawiera UPO");
    // Checked on the bytes, before any parser sees them.
    if (xml.contains("<!DOCTYPE") || xml.contains("<!doctype") || xml.contains("<!ENTITY"))
        return QStringLiteral("UPO zawiera deklarację DOCTYPE lub encje");
    TUpoDocument upo;
    if (!upo.load(xml))
        return QStringLiteral("UPO nie jest poprawnym dokumentem XML");
    if (!upo.has(QStringLiteral("Potwierdzenie")))
        return QStringLiteral("UPO nie zawiera elementu Potwierdzenie");
    const QString number = upo.field(QStringLiteral("NumerReferencyjny"));
    // A missing number reads as empty and differs from a non-empty reference, so it is refused
    // too. Letter case does not matter; the quoted number is cut to 64 characters to bound the
    // message.
    if (number.compare(reference, Qt::CaseInsensitive) != 0)
        return QStringLiteral("UPO dotyczy innej wysyłki (numer referencyjny \"%1\")").arg(number.left(64));
    // With an empty digest there is nothing to compare and no warning is given.
    const QString skrot = upo.field(QStringLiteral("SkrotDokumentu"));
    if (warning && !digest.isEmpty() && skrot != digest)
        *warning =
            QStringLiteral("Skrót dokumentu w UPO (%1) różni się od skrótu SHA-256 wysłanego dokumentu "
                           "(%2).")
                .arg(skrot.left(64), digest);
    return QString();
}
