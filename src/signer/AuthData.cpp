/*
 * Turns a taxpayer's identifying data and revenue into the DaneAutoryzujace XML and reads such a
 * document back. build() passes the fields through check(), which brings them into their written
 * form, and writes the elements only when all are accepted. rebuild() checks the structure of a
 * given document, then hands its texts to build(), so both ways share one set of field rules and
 * one output form. Either one reports failure by an empty result and a filled Refusal.
 * taxpayerOf() stands apart: it scans a JPK file for the kind of taxpayer.
 */
#include "signer/AuthData.h"

#include "common/XmlEscape.h"

#include "signer/OpenSslPtr.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>

#include <QDate>
#include <QFile>
#include <QRegularExpression>

#include <cstring>
#include <memory>

namespace {

using Field = TAuthData::Field;

// Returns false so that check() can refuse in one statement; with a null r the reason is dropped.
bool refuse(TAuthData::Refusal *r, Field field, const QString &why) {
    if (r)
        *r = {field, why};
    return false;
}

// The schema's whiteSpace="collapse".
QString collapsed(const QString &text) {
    return text.simplified();
}

// Finds the control characters below U+0020 and from U+007F to U+009F. The names have been through
// collapsed() by then, so tabs and line breaks are already spaces and do not count.
bool hasControl(const QString &text) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() < 0xa0))
            return true;
    return false;
}

// The weighted sum of the first nine digits, modulo 11, must equal the tenth. For 1234563218 the
// sum is 118, and 118 % 11 = 8, the last digit. A remainder of 10 matches no digit. The argument
// must already be ten digits, so check() matches the pattern first.
bool nipChecksumOk(const QString &nip) {
    static const int weights[] = {6, 5, 7, 2, 3, 4, 5, 6, 7};
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += weights[i] * nip[i].digitValue();
    return sum % 11 == nip[9].digitValue();
}

struct Values {
    QString idElement, id, firstName, surname, birthDate;
    QByteArray amount;
};

// Fills v field by field and stops at the first broken rule, so after false v may be partly filled
// and must not be used.
bool check(const QString &identifier, const QString &firstName, const QString &surname,
           const QString &birthDate, const QString &amount, Values &v, TAuthData::Refusal *r) {
    QString id = collapsed(identifier);
    // The first digit is not 0, and the second and third are not both 0: numbers starting 101 or
    // 110 pass, 100 does not.
    static const QRegularExpression nip(QStringLiteral("^[1-9]((\\d[1-9])|([1-9]\\d))\\d{7}$"));
    static const QRegularExpression pesel(QStringLiteral("^\\d{11}$"));
    const QString digits = QString(id).remove(QLatin1Char('-')).remove(QLatin1Char(' '));
    // Ten characters left after dropping dashes and spaces mean a NIP, so 123-456-32-18 is stored
    // as 1234563218. The PESEL pattern is matched against id with its separators still in place.
    if (digits.size() == 10) {
        if (!nip.match(digits).hasMatch() || !nipChecksumOk(digits))
            return refuse(r, Field::Identifier, QStringLiteral("NIP %1 jest nieprawidłowy.").arg(id));
        v.idElement = QStringLiteral("NIP");
        v.id = digits;
    } else if (pesel.match(id).hasMatch()) {
        v.idElement = QStringLiteral("PESEL");
        v.id = id;
    } else {
        return refuse(
            r, Field::Identifier,
            id.isEmpty()
                ? QStringLiteral("Podaj NIP albo PESEL podatnika.")
                : QStringLiteral("„%1” nie jest numerem NIP (10 cyfr) ani PESEL (11 cyfr).").arg(id));
    }

    v.firstName = collapsed(firstName);
    if (v.firstName.isEmpty() || v.firstName.size() > 30 || hasControl(v.firstName))
        return refuse(
            r, Field::FirstName,
            QStringLiteral("Pierwsze imię musi mieć od 1 do 30 znaków (podano %1).").arg(v.firstName.size()));
    v.surname = collapsed(surname);
    if (v.surname.isEmpty() || v.surname.size() > 81 || hasControl(v.surname))
        return refuse(
            r, Field::Surname,
            QStringLiteral("Nazwisko musi mieć od 1 do 81 znaków (podano %1).").arg(v.surname.size()));

    v.birthDate = collapsed(birthDate);
    const QDate born = QDate::fromString(v.birthDate, QStringLiteral("yyyy-MM-dd"));
    if (!born.isValid() || v.birthDate.size() != 10)
        return refuse(r, Field::BirthDate, QStringLiteral("Data urodzenia musi mieć postać RRRR-MM-DD."));
    if (born < QDate(1900, 1, 1) || born > QDate::currentDate())
        return refuse(r, Field::BirthDate,
                      QStringLiteral("Data urodzenia musi przypadać od 1900-01-01 do dziś."));

    // xsd:decimal, two fraction digits, 16 digits in all, not negative.
    QString a = amount.trimmed();
    // Spaces and no-break spaces used for grouping are dropped and a comma becomes a point: "1
    // 234,5" is read as 1234.5.
    a.remove(QLatin1Char(' ')).remove(QChar(0xa0));
    a.replace(QLatin1Char(','), QLatin1Char('.'));
    static const QRegularExpression money(QStringLiteral("^(\\d+)(?:\\.(\\d{1,2}))?$"));
    const QRegularExpressionMatch m = money.match(a);
    QString whole = m.captured(1);
    // Leading zeros do not count towards the 14 digits: 007 becomes 7, and 000 keeps one zero.
    // Without a match whole is empty and the loop does not run.
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    // The message does not quote the input as the identifier's does, because a refusal never holds
    // the amount.
    if (!m.hasMatch() || whole.size() > 14)
        return refuse(
            r, Field::Amount,
            QStringLiteral("Kwota przychodu musi być liczbą złotych z groszami (najwyżej dwie cyfry po "
                           "przecinku, najwyżej 14 cyfr przed nim), bez znaku minus; 0, gdy zeznania "
                           "nie złożono."));
    // The fraction is padded to two digits: 12 becomes 12.00 and 12.5 becomes 12.50.
    v.amount = (whole + QLatin1Char('.') + m.captured(2).leftJustified(2, QLatin1Char('0'))).toLatin1();
    return true;
}

// Only the value is escaped; the name is written as it stands and must be a plain element name.
void element(QByteArray &out, const QString &name, const QString &value) {
    const QByteArray utf8 = value.toUtf8();
    out += "<podp:" + name.toLatin1() + '>';
    XmlEscape::append(out, std::string_view(utf8.constData(), size_t(utf8.size())), XmlEscape::Context::Text);
    out += "</podp:" + name.toLatin1() + '>';
}

struct DocFree {
    void operator()(xmlDoc *d) const { xmlFreeDoc(d); }
};
struct ReaderFree {
    void operator()(xmlTextReader *r) const { xmlFreeTextReader(r); }
};

// xmlNodeGetContent returns a copy that belongs to the caller, so it is cleared and freed here;
// null gives an empty string.
QString textOf(xmlNode *n) {
    xmlChar *t = xmlNodeGetContent(n);
    const QString s = t ? QString::fromUtf8(reinterpret_cast<const char *>(t)) : QString();
    if (t) {
        // The amount passes through here too.
        std::memset(t, 0, xmlStrlen(t));
        xmlFree(t);
    }
    return s;
}

} // namespace

QByteArray TAuthData::build(const QString &identifier, const QString &firstName, const QString &surname,
                            const QString &birthDate, const QString &amount, Refusal *refusal) {
    Values v;
    if (!check(identifier, firstName, surname, birthDate, amount, v, refusal))
        return {};
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<podp:DaneAutoryzujace xmlns:podp=\"";
    out += kNamespace;
    out += "\">";
    element(out, v.idElement, v.id);
    element(out, QStringLiteral("ImiePierwsze"), v.firstName);
    element(out, QStringLiteral("Nazwisko"), v.surname);
    element(out, QStringLiteral("DataUrodzenia"), v.birthDate);
    // The amount needs no escaping, since check() leaves only digits and a point in it.
    out += "<podp:Kwota>" + v.amount + "</podp:Kwota></podp:DaneAutoryzujace>\n";
    signer::wipe(v.amount);
    // Success clears a refusal left by an earlier call, so a caller may reuse one object.
    if (refusal)
        *refusal = {};
    return out;
}

QByteArray TAuthData::rebuild(const QByteArray &document, Refusal *refusal) {
    const auto notTheDocument = [&](const QString &why) {
        refuse(refusal, Field::Document,
               QStringLiteral("Plik nie jest dokumentem danych autoryzujących "
                              "(DaneAutoryzujace): %1")
                   .arg(why));
        return QByteArray();
    };
    // The size limit also keeps the cast to int below from losing anything.
    if (document.isEmpty() || document.size() > 64 * 1024)
        return notTheDocument(QStringLiteral("pusty lub za duży."));
    std::unique_ptr<xmlDoc, DocFree> doc(
        xmlReadMemory(document.constData(), int(document.size()), "auth.xml", nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOBLANKS));
    xmlNode *root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    // A document with a DOCTYPE is refused even when well formed, so the field texts cannot depend
    // on entities it declares.
    if (!root || doc->intSubset)
        return notTheDocument(QStringLiteral("nie jest poprawnym dokumentem XML."));
    // Compares namespace and local name, not the prefix: a document using a default namespace
    // passes as well as one with podp:.
    auto is = [](xmlNode *n, const char *name) {
        return n && n->type == XML_ELEMENT_NODE && n->ns && xmlStrEqual(n->ns->href, BAD_CAST kNamespace) &&
               xmlStrEqual(n->name, BAD_CAST name);
    };
    if (!is(root, "DaneAutoryzujace"))
        return notTheDocument(QStringLiteral("element główny nie jest DaneAutoryzujace w przestrzeni %1.")
                                  .arg(QLatin1String(kNamespace)));
    QList<xmlNode *> children;
    // Comments, processing instructions and blank text between the fields are skipped; other text
    // is refused.
    for (xmlNode *c = root->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE)
            children.append(c);
        else if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) &&
                 !textOf(c).trimmed().isEmpty())
            return notTheDocument(QStringLiteral("tekst poza elementami."));
    }
    static const char *const order[] = {"ImiePierwsze", "Nazwisko", "DataUrodzenia", "Kwota"};
    if (children.size() != 5 || !(is(children[0], "NIP") || is(children[0], "PESEL")))
        return notTheDocument(QStringLiteral(
            "oczekiwano elementów NIP albo PESEL, ImiePierwsze, Nazwisko, DataUrodzenia, Kwota."));
    // order[] starts at the second child, as the first may be either of two elements. So i = 0
    // checks children[1], which the message calls place 2.
    for (int i = 0; i < 4; ++i)
        if (!is(children[i + 1], order[i]))
            return notTheDocument(QStringLiteral("oczekiwano elementu %1 na miejscu %2.")
                                      .arg(QLatin1String(order[i]))
                                      .arg(i + 2));
    // A field may hold one text node or nothing. An empty element gets through here and is refused
    // by the field rules that follow.
    for (xmlNode *c : children)
        if (c->properties || (c->children && (c->children->next || c->children->type != XML_TEXT_NODE)))
            return notTheDocument(QStringLiteral("element %1 ma atrybuty lub elementy wewnątrz.")
                                      .arg(QString::fromUtf8(reinterpret_cast<const char *>(c->name))));
    const bool isNip = is(children[0], "NIP");
    // build() would accept a NIP with dashes, so the length is tested on the text as it stands:
    // 123-456-32-18 has 13 characters and is refused.
    QString id = textOf(children[0]).simplified();
    // In a document a NIP is digits only, as the schema's pattern says.
    if (id.size() != (isNip ? 10 : 11)) {
        refuse(refusal, Field::Identifier,
               isNip ? QStringLiteral("NIP %1 jest nieprawidłowy.").arg(id)
                     : QStringLiteral("PESEL %1 nie ma 11 cyfr.").arg(id));
        return {};
    }
    QString amount = textOf(children[4]);
    // build() would take a comma as the decimal sign; "x" fails its pattern and brings the usual
    // message for the amount.
    if (amount.contains(QLatin1Char(',')))
        amount = QStringLiteral("x"); // not an xsd:decimal
    return build(id, textOf(children[1]), textOf(children[2]), textOf(children[3]), amount, refusal);
}

// Reads the file as a stream and stops at the first answer, so a large file need not be loaded.
// Namespaces are ignored. The root has depth 0, Podmiot1 is looked for at depth 1 and the deciding
// element directly inside it, at depth 2.
TAuthData::Taxpayer TAuthData::taxpayerOf(const QString &jpkFile) {
    std::unique_ptr<xmlTextReader, ReaderFree> reader(
        xmlReaderForFile(QFile::encodeName(jpkFile).constData(), nullptr,
                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!reader)
        return Taxpayer::Unreadable;
    int depth = -1;
    int ret;
    while ((ret = xmlTextReaderRead(reader.get())) == 1) {
        if (xmlTextReaderNodeType(reader.get()) != XML_READER_TYPE_ELEMENT)
            continue;
        const xmlChar *local = xmlTextReaderConstLocalName(reader.get());
        const int d = xmlTextReaderDepth(reader.get());
        if (depth < 0) {
            if (d == 1 && xmlStrEqual(local, BAD_CAST "Podmiot1"))
                depth = d;
            continue;
        }
        // An element no deeper than Podmiot1 means that Podmiot1 has ended.
        if (d <= depth)
            return Taxpayer::Unknown; // Podmiot1 without either
        if (d == depth + 1) {
            if (xmlStrEqual(local, BAD_CAST "OsobaFizyczna"))
                return Taxpayer::NaturalPerson;
            if (xmlStrEqual(local, BAD_CAST "OsobaNiefizyczna"))
                return Taxpayer::NotNaturalPerson;
        }
    }
    // A negative result is a read or parse error; 0 is the end of a file that gave no answer.
    return ret < 0 ? Taxpayer::Unreadable : Taxpayer::Unknown;
}
