/*
 * Gets a DaneAutoryzujace document either from the signing library, given a person and an amount,
 * or from a file, and judges whether a taxpayer may use one at all. Library statuses are first
 * turned into a Field and the field into a Polish text, so a caller can both mark the input and
 * show the reason. Documents leave as shared const secrets, and a refusal leaves the pointer null.
 * The taxpayer checks stand apart from the building: one asks the library about a JPK file, the
 * other reads stored headers.
 */
#include "submission/AuthorizationData.h"

#include "signer/VantelSignXML.h"
#include "submission/DllLib.h"
#include "submission/DocumentSubject.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

// A status not listed becomes Other, which Build treats as a refusal; only VANTEL_AUTH_OK can lead
// to a document.
TAuthorizationData::Field fieldOf(int status) {
    using F = TAuthorizationData::Field;
    switch (status) {
    case VANTEL_AUTH_OK:
        return F::None;
    case VANTEL_AUTH_E_IDENTIFIER:
        return F::Identifier;
    case VANTEL_AUTH_E_FIRST_NAME:
        return F::FirstName;
    case VANTEL_AUTH_E_SURNAME:
        return F::Surname;
    case VANTEL_AUTH_E_BIRTH_DATE:
        return F::BirthDate;
    case VANTEL_AUTH_E_AMOUNT:
        return F::Amount;
    case VANTEL_AUTH_E_DOCUMENT:
        return F::Document;
    default:
        return F::Other;
    }
}

} // namespace

// A filing on 2024-03-15 gives 2022. The date must be valid, since an invalid QDate has year 0.
int TAuthorizationData::AmountYear(const QDate &filing) {
    return filing.year() - 2;
}

QString TAuthorizationData::AmountHelp(const QDate &filing) {
    return QStringLiteral("Kwota przychodu wykazana w zeznaniu podatkowym (PIT) za rok %1, co do grosza, "
                          "bez zaokrąglania (np. 123456,78); 0, jeśli za ten rok nie złożono zeznania. "
                          "Przy wspólnym zeznaniu małżonków: przychód tej osoby, nie łączny.")
        .arg(AmountYear(filing));
}

// Other leaves the switch for the general text at the end. With no default label, a compiler that
// checks enum switches can point out a new field without a text.
QString TAuthorizationData::FieldError(Field field) {
    switch (field) {
    case Field::None:
        return QString();
    case Field::Identifier:
        return QStringLiteral(
            "To nie jest poprawny NIP (10 cyfr, zgodna cyfra kontrolna) ani PESEL (11 cyfr).");
    case Field::FirstName:
        return QStringLiteral("Podaj pierwsze imię (najwyżej 30 znaków).");
    case Field::Surname:
        return QStringLiteral("Podaj nazwisko (najwyżej 81 znaków).");
    case Field::BirthDate:
        return QStringLiteral(
            "Podaj datę urodzenia w postaci RRRR-MM-DD (nie wcześniejszą niż 1900-01-01 i nie "
            "późniejszą niż dziś).");
    case Field::Amount:
        return QStringLiteral(
            "Kwota to złote z najwyżej dwoma miejscami po przecinku (np. 123456,78 lub 0), bez "
            "znaku minus i spacji.");
    case Field::Document:
        return QStringLiteral("To nie jest dokument DaneAutoryzujace zgodny ze schematem SIG-2008.");
    case Field::Other:
        break;
    }
    return QStringLiteral("Biblioteka podpisu nie zbudowała danych autoryzujących.");
}

TAuthorizationData::TBuilt TAuthorizationData::Build(const TAuthIdentity &person, const TSecret &amount) {
    TBuilt built;
    // The library's document never exceeds 1024 bytes.
    auto document = std::make_shared<TSecret>(qsizetype(1024));
    // An invalid date goes on as empty text, so the refusal comes from the library like that of
    // the other fields.
    const QString birth =
        person.birthDate.isValid() ? person.birthDate.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    const int status = TdllLib::BuildJpkAuthData(TdllLib::PackUtf8(person.identifier.trimmed()),
                                                 TdllLib::PackUtf8(person.firstName),
                                                 TdllLib::PackUtf8(person.surname), TdllLib::PackUtf8(birth),
                                                 amount.data(), document->data(), int(document->size()));
    // The buffer is touched again only after the status is known to be OK; on a refusal it is
    // dropped here and built.document stays null.
    built.field = fieldOf(status);
    if (built.field != Field::None) {
        built.error = FieldError(built.field);
        return built;
    }
    // Cut before it is handed over: built.document points to a const secret, which can no longer
    // be shortened.
    document->cutAtZero();
    built.document = std::move(document);
    return built;
}

std::shared_ptr<const TSecret> TAuthorizationData::Read(const QString &file, QString *error) {
    QString why;
    TSecret bytes = TSecret::readFile(file, &why);
    // Only the length is tested, so an empty file is refused in the same way as one that cannot be
    // read.
    if (bytes.isEmpty()) {
        if (error)
            *error =
                QStringLiteral("Nie można odczytać pliku danych autoryzujących \"%1\": %2").arg(file, why);
        return nullptr;
    }
    // The document later goes to the library as a bare pointer without a length, so a zero byte
    // would end it early. This also turns away UTF-16 files, where plain letters carry zero bytes.
    if (bytes.contains(QByteArray(1, '\0'))) {
        if (error)
            *error = QStringLiteral("Plik \"%1\" nie jest dokumentem XML DaneAutoryzujace.").arg(file);
        return nullptr;
    }
    return std::make_shared<const TSecret>(std::move(bytes));
}

// An empty result means no objection. *note is written only for an unknown kind and is never
// cleared here, so the caller should start with it empty.
QString TAuthorizationData::Refusal(const QString &jpkFile, QString *note) {
    const int kind = TdllLib::JpkTaxpayerKind(TdllLib::PackUtf8(jpkFile));
    switch (kind) {
    case VANTEL_TAXPAYER_NATURAL_PERSON:
        return QString();
    case VANTEL_TAXPAYER_NOT_NATURAL_PERSON:
        return QStringLiteral(
            "Podatnik (Podmiot1) nie jest osobą fizyczną: danymi autoryzującymi może "
            "podpisać wyłącznie podatnik będący osobą fizyczną (bramka odrzuciłaby dokument "
            "kodem 422). Podpisz go certyfikatem kwalifikowanym albo profilem zaufanym "
            "osoby uprawnionej.");
    case VANTEL_TAXPAYER_UNKNOWN:
        if (note)
            *note =
                QStringLiteral("Ten formularz nie mówi, czy podatnik jest osobą fizyczną; dane "
                               "autoryzujące przyjmowane są tylko od osoby fizycznej (kod 422) i tylko dla "
                               "formularzy, które na to pozwalają, jak JPK_V7M i JPK_V7K (kod 424).");
        return QString();
    // A status outside the three kinds refuses, so a file that could not be judged does not pass
    // as a natural person's.
    default:
        return QStringLiteral("Nie można odczytać dokumentu, by sprawdzić, kim jest podatnik (Podmiot1).");
    }
}

QStringList TAuthorizationData::NotNaturalPersons(const QSqlDatabase &db, const QList<int> &documents) {
    QStringList out;
    for (int id : documents) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // A header with NULL in OSOBAFIZYCZNA does not match "= 0" in SQL, so a form that does not
        // name the kind of taxpayer is not listed.
        q.prepare(
            QStringLiteral("SELECT COUNT(*) FROM JPK_NAGLOWKI WHERE ID_DOKUMENTU = ? AND OSOBAFIZYCZNA = 0"));
        q.addBindValue(id);
        if (q.exec() && q.next() && q.value(0).toInt() > 0)
            out << QStringLiteral("nr ") + TDocumentSubject::Describe(db, id);
    }
    return out;
}
