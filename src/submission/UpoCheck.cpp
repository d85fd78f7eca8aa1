#include "submission/UpoCheck.h"

#include "common/Error.h"
#include "shell/Consts.h"
#include "submission/GetUPO.h"
#include "submission/SubmissionStore.h"

#include <QHash>
#include <QSqlError>

#include <stdexcept>

namespace {

const QString kBlanks14 = QString(14, QLatin1Char(' '));
const QString kBlanks24 = QString(24, QLatin1Char(' '));

bool wholeNumber(const QString &code, int *value) {
    bool ok = false;
    *value = code.toInt(&ok);
    return ok;
}

} // namespace

TUpoCheck::TUpoCheck(QSqlDatabase db, const TGatewaySettings &settings)
    : db_(std::move(db)), settings_(settings) {}

QString TUpoCheck::CheckUpo(int id, const QString &reference, bool test) {
    TGetUPO get(settings_);
    const QString text = get.GetUpo(reference, test);
    code_ = get.getResultUPOCode();
    upo_ = code_ == QStringLiteral("200") ? get.Upo() : QByteArray();
    lines_ = LogLines(code_, text, id, reference);

    TSubmissionStore store(db_);
    const bool own = db_.transaction();
    try {
        store.SaveUpoCode(id, code_);
        if (!upo_.isEmpty())
            store.SaveUpo(id, reference, upo_);
        if (own && !db_.commit())
            throw TError(db_.lastError().text());
    } catch (...) {
        if (own)
            db_.rollback();
        throw;
    }
    return text;
}

QList<TLogLine> TUpoCheck::LogLines(const QString &code, const QString &text, int id,
                                    const QString &reference) {
    const QString tail = QStringLiteral(" - ") + QStringLiteral("Dokument: ") + QString::number(id) +
                         QStringLiteral(" - ") + QStringLiteral("Numer Referencyjny: ") + QLatin1Char('[') +
                         reference + QLatin1Char(']');
    if (code == QStringLiteral("200"))
        return {{TLogLine::BoldOK, kBlanks14 + Consts::MarkOK + QStringLiteral(" UPO dostępne ") + tail}};
    int value = 0;
    const bool pending =
        wholeNumber(code, &value) && (value == 120 || value == 301 || value == 302 || value == 303);
    const TLogLine headline =
        pending ? TLogLine{TLogLine::BoldWarning,
                           kBlanks14 + Consts::MarkWarn + QStringLiteral(" UPO niedostępne ") + tail}
                : TLogLine{TLogLine::BoldError,
                           kBlanks14 + Consts::MarkErr + QStringLiteral(" UPO niedostępne ") + tail};
    return {headline, {TLogLine::Plain, kBlanks24 + text}};
}

bool TUpoCheck::IsFinal(const QString &code) {
    int value = 0;
    if (!wholeNumber(code, &value))
        return false;
    return (value >= 200 && value < 300) || (value >= 400 && value < 500) || value == 300 || value == 110;
}

QString TUpoCheck::Meaning(const QString &code) {
    static const QHash<int, QString> meanings{
        {100, QStringLiteral("Rozpoczęto sesję przesyłania; nie otrzymano jej zakończenia")},
        {101, QStringLiteral("Otrzymano część zadeklarowanych plików")},
        {102, QStringLiteral("Ponów żądanie UPO")},
        {110, QStringLiteral("Sesja wygasła - nie przesłano wszystkich zadeklarowanych plików")},
        {120, QStringLiteral("Sesja zamknięta poprawnie, dokument jest weryfikowany")},
        {200, QStringLiteral("Przetwarzanie zakończone poprawnie, UPO dostępne")},
        {300, QStringLiteral("Nieprawidłowy numer referencyjny")},
        {301, QStringLiteral("Dokument w trakcie przetwarzania")},
        {302, QStringLiteral("Dokument wstępnie przetworzony")},
        {303, QStringLiteral("Trwa weryfikacja podpisu dokumentu")},
        {304, QStringLiteral("Trwa sprawdzanie, czy dokument nie jest duplikatem")},
        {401, QStringLiteral("Dokument niezgodny ze schematem XSD")},
        {403, QStringLiteral("Dokument z nieprawidłowym podpisem")},
        {404, QStringLiteral("Dokument z nieważnym certyfikatem")},
        {405, QStringLiteral("Dokument z unieważnionym certyfikatem")},
        {406, QStringLiteral("Certyfikat wydany przez nieobsługiwanego dostawcę")},
        {407, QStringLiteral("Duplikat - taki dokument został już przyjęty")},
        {408, QStringLiteral("Dokument zawiera błędy uniemożliwiające jego przetworzenie")},
        {409, QStringLiteral("Nieprawidłowa liczba lub rodzaj elementów")},
        {410, QStringLiteral("Przesłane pliki nie tworzą prawidłowego archiwum ZIP")},
        {411, QStringLiteral("Taka deklaracja została już złożona")},
        {412, QStringLiteral("Dokument błędnie zaszyfrowany")},
        {413, QStringLiteral("Suma kontrolna różni się od zadeklarowanej")},
        {415, QStringLiteral("Nieobsługiwany rodzaj dokumentu")},
        {417, QStringLiteral("Nie można odszyfrować danych autoryzujących")},
        {418, QStringLiteral("Dane autoryzujące niezgodne ze schematem XSD")},
        {419, QStringLiteral("Błąd w danych autoryzujących")},
        {420, QStringLiteral("Brak aktualnego pełnomocnictwa lub upoważnienia do podpisu")},
        {422, QStringLiteral("Danymi autoryzującymi może się posłużyć tylko podatnik będący osobą fizyczną")},
        {423, QStringLiteral("Certyfikat nie zawiera wymaganych atrybutów")},
        {424, QStringLiteral("Tego dokumentu nie można podpisać danymi autoryzującymi")},
    };
    int value = 0;
    if (!wholeNumber(code, &value))
        return QStringLiteral("Brak kodu statusu");
    if (const auto it = meanings.constFind(value); it != meanings.cend())
        return it.value();
    if (value >= 400 && value < 500)
        return QStringLiteral("Dokument odrzucony");
    if (IsFinal(code))
        return QStringLiteral("Przetwarzanie zakończone");
    return QStringLiteral("Przetwarzanie trwa");
}
