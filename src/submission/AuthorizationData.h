#pragma once

#include "submission/AuthIdentity.h"
#include "submission/Secret.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>

// Income authorization data (a DaneAutoryzujace document) in place of a
// signature, for a taxpayer who is a natural person: built by the signing
// library from the person and the amount, or read from the user's file,
// and held as a secret (the amount is in it) until the batch ends.
class TAuthorizationData {
public:
    // Which field the library refused (VantelAuthStatus).
    enum class Field { None, Identifier, FirstName, Surname, BirthDate, Amount, Document, Other };

    struct TBuilt {
        std::shared_ptr<const TSecret> document; // null when refused
        Field field = Field::None;
        QString error; // what to mend, in Polish
    };

    // The document from the person and the amount (zloty, "." or ","; the
    // secret is not kept). Throws EDllLibError when the library fails to load.
    static TBuilt Build(const TAuthIdentity &person, const TSecret &amount);
    // The document of a user's file, as it is (the library checks it when it
    // encrypts); null with the reason in *error when it cannot be read.
    static std::shared_ptr<const TSecret> Read(const QString &file, QString *error);

    // The year whose return the amount comes from: two years before the
    // filing.
    static int AmountYear(const QDate &filing = QDate::currentDate());
    // The help text beside the amount.
    static QString AmountHelp(const QDate &filing = QDate::currentDate());
    static QString FieldError(Field field);

    // Why the taxpayer of the JPK file may not use authorization data
    // (Podmiot1 not a natural person, or the file unreadable); empty when it
    // may. *note: a word when the form does not say who the taxpayer is.
    static QString Refusal(const QString &jpkFile, QString *note);
    // The stored documents whose header names a taxpayer who is not a
    // natural person (a JPK_V7 Podmiot1 OsobaNiefizyczna), one line each
    // ("nr 3 (...)"), for a refusal before anything is asked.
    static QStringList NotNaturalPersons(const QSqlDatabase &db, const QList<int> &documents);
};
