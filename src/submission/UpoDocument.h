#pragma once

#include "jpkxml/XmlDocument.h"

#include <QByteArray>
#include <QString>

// The fields of a UPO ("Potwierdzenie"), read by the XML parser by local
// name anywhere in the document, so a signed UPO (the confirmation inside
// the signature) reads like a bare one and character references come out
// decoded. Parsing is the program's safe kind: no network, no DTD.
class TUpoDocument {
public:
    // xml: the UPO document itself; or a whole Status answer, whose "Upo"
    // member is then taken.
    bool load(const QByteArray &xml);
    bool loadAnswer(const QString &text);
    bool isLoaded() const { return !doc_.isNull(); }
    QByteArray xml() const { return xml_; }

    // Trimmed text of the first element with this local name; empty when
    // there is none.
    QString field(const QString &localName) const;
    // An element of this local name is there.
    bool has(const QString &localName) const;

    // Why a gateway's UPO may not stand as the receipt of the reference
    // number: not safe to parse (a DOCTYPE, entities), not XML, no
    // Potwierdzenie, another reference number. Empty when it may; a
    // SkrotDokumentu that differs from digest (the SHA-256 of the document
    // sent, Base64) is only a warning.
    static QString Refusal(const QByteArray &xml, const QString &reference, const QString &digest,
                           QString *warning);

    QString NazwaPodmiotuPrzyjmujacego() const;
    // StempelCzasu Base64-decoded and read as UTF-8.
    QString StempelCzasu() const;
    // NIP2, or PESEL2 when NIP2 is blank.
    QString Identyfikator2() const;

    static QString DecodeStempel(const QString &base64);

private:
    TXmlDocument doc_;
    QByteArray xml_;
};
