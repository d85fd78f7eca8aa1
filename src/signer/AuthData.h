#pragma once

#include <QByteArray>
#include <QString>

// The income authorization data a taxpayer who is a natural person may use
// in place of a signature: the DaneAutoryzujace document of the SIG-2008
// v2-0 schema (NIP or PESEL, first name, surname, birth date, the revenue
// of the return for the year two years back). Every field is checked by
// the schema's rules as the document is built, so what is built is valid
// by construction; a document given whole is read into the fields and
// built again.
class TAuthData {
public:
    enum class Field { None, Identifier, FirstName, Surname, BirthDate, Amount, Document };
    struct Refusal {
        Field field = Field::None;
        QString why; // Polish, for the user; never holds the amount
    };

    static constexpr const char *kNamespace = "http://e-deklaracje.mf.gov.pl/Repozytorium/Definicje/Podpis/";

    // The document as UTF-8 bytes; empty with *refusal filled when a field
    // breaks a rule. identifier: a NIP (10 digits, "-" and spaces allowed)
    // or a PESEL (11 digits); birthDate YYYY-MM-DD; amount in zloty with up
    // to two decimals after "." or ",".
    static QByteArray build(const QString &identifier, const QString &firstName, const QString &surname,
                            const QString &birthDate, const QString &amount, Refusal *refusal);

    // A DaneAutoryzujace document (any encoding XML declares), checked and
    // built again as build() writes it.
    static QByteArray rebuild(const QByteArray &document, Refusal *refusal);

    // Who the taxpayer of a JPK file is, by its Podmiot1.
    enum class Taxpayer { Unknown, NaturalPerson, NotNaturalPerson, Unreadable };
    static Taxpayer taxpayerOf(const QString &jpkFile);
};
