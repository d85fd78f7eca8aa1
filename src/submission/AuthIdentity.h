#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>

// Who signs a company's documents with income authorization data: the NIP
// or PESEL, first name, surname and birth date, remembered per company in
// the database (JPK_DANE_AUTORYZUJACE) so that every workstation of a shared
// database and every copy of it offers them again. The amount is never
// kept: it is asked for each batch.
class TAuthIdentity {
public:
    QString identifier; // NIP or PESEL, as typed
    QString firstName;
    QString surname;
    QDate birthDate;

    bool isEmpty() const { return identifier.isEmpty() && firstName.isEmpty() && surname.isEmpty(); }

    // The company's remembered person; empty when none is.
    static TAuthIdentity Load(const QSqlDatabase &db, int company);
    // Remembers the person for the company (throws TError on a database failure).
    static void Save(const QSqlDatabase &db, int company, const TAuthIdentity &identity);
    // The person a stored JPK_V7 document names as its taxpayer (Podmiot1
    // OsobaFizyczna); empty for a company or a form that names none.
    static TAuthIdentity FromDocument(const QSqlDatabase &db, int document);
    // The company of a stored document; 0 when there is none.
    static int CompanyOf(const QSqlDatabase &db, int document);
};
