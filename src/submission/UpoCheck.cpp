/*
 * Turns one gateway status answer into a journal entry, log lines and, when the UPO holds up, a
 * receipt. CheckUpo finds or records the attempt of a reference number and hands it to
 * CheckAttempt, which clears the last outcome and runs check. There the code decides the path: 200
 * has its UPO tested against the attempt, 407 can lead on to the original filing, and other codes
 * are journaled with their description. The outcome stays in the fields until the next check, so
 * callers read it after the call returns. The static functions classify or word a code without an
 * object.
 */
#include "submission/UpoCheck.h"

#include "shell/Consts.h"
#include "submission/CodeAndSendDoc.h"
#include "submission/DocumentSubject.h"
#include "submission/GetUPO.h"
#include "submission/SendJournal.h"
#include "submission/UpoDocument.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>

namespace {

// Two indents give the log its shape: 14 blanks before a headline's mark, 24 before the plain
// lines that explain it.
const QString kBlanks14 = QString(14, QLatin1Char(' '));
const QString kBlanks24 = QString(24, QLatin1Char(' '));

// Tells "no number" apart from a real code: toInt gives 0 for an empty or non-numeric text, so
// callers must go by the returned flag and not by the value.
bool wholeNumber(const QString &code, int *value) {
    bool ok = false;
    *value = code.toInt(&ok);
    return ok;
}

// The common end of the headlines. Subject "X" and reference "AB" give " - Dokument: X - Numer
// Referencyjny: [AB]"; an empty reference leaves the brackets empty.
QString tail(const QString &subject, const QString &reference) {
    return QStringLiteral(" - ") + QStringLiteral("Dokument: ") + subject + QStringLiteral(" - ") +
           QStringLiteral("Numer Referencyjny: ") + QLatin1Char('[') + reference + QLatin1Char(']');
}

// The original's reference number in a duplicate's description or details.
QString originalIn(const QStringList &texts, const QString &own) {
    // The word boundaries demand exactly 32 hex digits standing alone, so a longer run such as a
    // 64-digit hash does not yield a false number from its middle.
    static const QRegularExpression ref(QStringLiteral("\\b([0-9A-Fa-f]{32})\\b"));
    for (const QString &t : texts) {
        auto it = ref.globalMatch(t);
        while (it.hasNext()) {
            const QString found = it.next().captured(1);
            // The text may quote the number that was asked about as well; it is passed over in
            // either letter case, and the first different number wins. Texts are searched in list
            // order, so the description comes before the details.
            if (found.compare(own, Qt::CaseInsensitive) != 0)
                return found;
        }
    }
    // Empty means no other number was found, and the caller then handles the 407 like other
    // refusals.
    return QString();
}

} // namespace

TUpoCheck::TUpoCheck(QSqlDatabase db, const TGatewaySettings &settings)
    : db_(std::move(db)), settings_(settings) {}

// With an empty reference the gateway is not asked and nothing is journaled: attempt_ becomes 0
// and the log gets the "no reference" lines. Otherwise the number is resolved to a journal attempt
// and the work goes on in CheckAttempt.
QString TUpoCheck::CheckUpo(int id, const QString &reference, bool test) {
    code_.clear();
    lines_.clear();
    upo_.clear();
    refusal_.clear();
    if (reference.isEmpty()) {
        attempt_ = 0;
        lines_ =
            LogLines(QString(), TGetUPO::MsgNoReference(), TDocumentSubject::Describe(db_, id), reference);
        return TGetUPO::MsgNoReference();
    }
    TSendJournal journal(db_);
    TSendJournal::TAttempt a = journal.byReference(reference);
    // A number found under another document counts as missing here, so the answer is not written
    // to that other document's attempt. A new attempt is recorded for this id, with the test flag
    // given by the caller and the matching gateway address.
    if (!a.found() || a.document != id) {
        TSendJournal::TAttempt known;
        known.document = id;
        known.test = test;
        known.gateway = settings_.baseUrl(test);
        a = journal.load(journal.recordOriginal(known, reference));
    }
    return CheckAttempt(a.id);
}

// Clears what the former check left, so one object can check several attempts in turn. Starting at
// depth 0 allows one step from a duplicate to its original.
QString TUpoCheck::CheckAttempt(int attempt) {
    code_.clear();
    lines_.clear();
    upo_.clear();
    refusal_.clear();
    return check(attempt, 0);
}

// Asks the gateway about one attempt and settles the outcome. attempt_ is set first, so when a
// duplicate leads to a nested call, the field ends on the original's id. The returned text is the
// gateway's for most outcomes, but the reason for a refused UPO.
QString TUpoCheck::check(int attempt, int depth) {
    attempt_ = attempt;
    TSendJournal journal(db_);
    const TSendJournal::TAttempt a = journal.load(attempt);
    const QString subject = TDocumentSubject::Describe(db_, a.document);
    TGetUPO get(settings_);
    const QString text = get.GetUpo(a.reference, a.test);
    code_ = get.getResultUPOCode();
    // Without a status code there is nothing to record: the journal keeps the attempt's earlier
    // state, and the explanation goes only to the log and the caller.
    if (code_.isEmpty()) {
        lines_ << LogLines(code_, text, subject, a.reference);
        return text;
    }
    // A code that is not a number becomes 0 here. It matches neither 200 nor 407, and IsFinal is
    // false for it, so it goes the way of a pending code.
    const int code = code_.toInt();
    const QString description = TGetUPO::ReadDescription(get.resultString);
    if (code == 200) {
        QString warning;
        const QByteArray upo = get.Upo();
        // The attempt's own reference number and digest are what the UPO is measured against. A
        // wrong number refuses it; a differing digest only fills the warning, and the receipt is
        // still taken.
        refusal_ = TUpoDocument::Refusal(upo, a.reference, a.digest, &warning);
        if (!refusal_.isEmpty()) {
            // The gateway's word stands in the journal; the filing stays
            // pending until a receipt that holds comes.
            const QString reason = QStringLiteral("UPO niepoprawne: ") + refusal_;
            // Although the code is 200, upo_ stays empty on this path, so Receipt() is false while
            // Code() still says 200. Callers must test Receipt() before they treat the document as
            // filed.
            journal.setStatus(attempt, code, reason, TSendJournal::State::Sent);
            lines_ << TLogLine{TLogLine::BoldError, kBlanks14 + Consts::MarkErr +
                                                        QStringLiteral(" UPO niepoprawne ") +
                                                        tail(subject, a.reference)}
                   << TLogLine{TLogLine::Plain, kBlanks24 + reason};
            return reason;
        }
        // The receipt first kept stays: it is the proof, byte for byte.
        if (a.state == TSendJournal::State::Filed && !a.upo.isEmpty()) {
            // setReceipt is skipped on this path, so checking a filed attempt again does not
            // rewrite its stored receipt; Upo() gives the kept bytes even if the gateway's new
            // copy differs.
            upo_ = a.upo;
        } else {
            journal.setReceipt(attempt, description, upo, warning);
            upo_ = upo;
        }
        lines_ << LogLines(code_, text, subject, a.reference);
        if (!warning.isEmpty())
            lines_ << TLogLine{TLogLine::BoldWarning,
                               kBlanks14 + Consts::MarkWarn + QLatin1Char(' ') + warning};
        if (a.test)
            lines_ << TLogLine{TLogLine::Plain,
                               kBlanks24 +
                                   QStringLiteral("UPO z bramki testowej: dokument nie został złożony.")};
        return text;
    }
    if (code == 407) {
        const QString original =
            originalIn({description, TGetUPO::ReadDetails(get.resultString)}, a.reference);
        // The depth test ends the chain after one step: if the original is itself answered with
        // 407, that attempt falls through and is recorded as refused, as is a 407 that names no
        // usable original. This keeps two numbers that point at each other from recursing without
        // end.
        if (!original.isEmpty() && TCodeAndSendDoc::IsReferenceNumber(original) && depth == 0) {
            journal.setStatus(attempt, code, description, TSendJournal::State::Duplicate);
            journal.setDuplicate(attempt, original, description);
            lines_ << TLogLine{
                TLogLine::BoldWarning,
                kBlanks14 + Consts::MarkWarn +
                    QStringLiteral(" Bramka uznała wysyłkę za duplikat (kod 407); oryginał: [") + original +
                    QStringLiteral("] - pobieram jego UPO") + tail(subject, a.reference)};
            // The attempt is loaded again because a was read before the two writes above; the
            // original is recorded from the row as it now stands.
            const int orig = journal.recordOriginal(journal.load(attempt), original);
            const QList<TLogLine> before = lines_;
            // The original's check decides the final outcome, so after this call code_, upo_,
            // refusal_ and attempt_ describe the original and not the duplicate.
            const QString t = check(orig, depth + 1);
            lines_ = before + lines_;
            return t;
        }
    }
    // A pending code leaves an unfinished attempt as it stands: what it
    // means is for the next send to weigh.
    const TSendJournal::State state = IsFinal(code_) ? TSendJournal::State::Refused
                                      : a.stage >= 5 ? TSendJournal::State::Sent
                                                     : a.state;
    // A refusal's details say what to mend (the validator's words for a 401);
    // those of a refusal of the authorization data (417-426) may quote the
    // taxpayer's amount, which is never kept or shown.
    const bool aboutAuthData = code >= 417 && code <= 426;
    // Details are kept for final codes outside the authorization range: 401 has them read, while
    // 419 is left out for the amount it may quote and 301 because it is not final. The same string
    // feeds the journal and the log, so this one condition covers both.
    const QString details =
        IsFinal(code_) && !aboutAuthData ? TGetUPO::ReadDetails(get.resultString).trimmed() : QString();
    // The details are joined to the description in one text, for example "opis Szczegóły: powód";
    // without details the description is stored alone.
    journal.setStatus(
        attempt, code,
        details.isEmpty() ? description : description + QStringLiteral(" Szczegóły: ") + details, state);
    lines_ << LogLines(code_, text, subject, a.reference);
    if (!details.isEmpty())
        lines_ << TLogLine{TLogLine::Plain, kBlanks24 + QStringLiteral("Szczegóły: ") + details};
    // The meaning and advice come last, after the gateway's own words, for each code that reaches
    // this point.
    lines_ << MeaningLine(code_);
    return text;
}

// Static, so the batch can word an outcome without running a check. For 200 the text argument is
// not used, since it may be the whole answer; otherwise it becomes the second line.
QList<TLogLine> TUpoCheck::LogLines(const QString &code, const QString &text, const QString &subject,
                                    const QString &reference) {
    const QString t = tail(subject, reference);
    if (code == QStringLiteral("200"))
        return {{TLogLine::BoldOK, kBlanks14 + Consts::MarkOK + QStringLiteral(" UPO dostępne ") + t}};
    // An empty code, as passed for a document without a reference number, fails the number test
    // and so gets the error look.
    int value = 0;
    const bool pending =
        wholeNumber(code, &value) && (value == 120 || value == 301 || value == 302 || value == 303);
    const TLogLine headline =
        pending ? TLogLine{TLogLine::BoldWarning,
                           kBlanks14 + Consts::MarkWarn + QStringLiteral(" UPO niedostępne ") + t}
                : TLogLine{TLogLine::BoldError,
                           kBlanks14 + Consts::MarkErr + QStringLiteral(" UPO niedostępne ") + t};
    return {headline, {TLogLine::Plain, kBlanks24 + text}};
}

// True for 110, 300 and the whole ranges 200-299 and 400-499, so a code absent from the table,
// such as 414, still counts as settled. Text that is not a number gives false: a failed connection
// must not close an attempt.
bool TUpoCheck::IsFinal(const QString &code) {
    int value = 0;
    if (!wholeNumber(code, &value))
        return false;
    return (value >= 200 && value < 300) || (value >= 400 && value < 500) || value == 300 || value == 110;
}

// Here 300 is left out while 301-399 count, because 300 means the reference number is invalid and
// not that a document is being processed. 100, 101, 110 and the 4xx codes give false as well, as
// does a missing code.
bool TUpoCheck::IsTaken(const QString &code) {
    int value = 0;
    if (!wholeNumber(code, &value))
        return false;
    return value == 102 || value == 120 || (value >= 200 && value < 300) || (value >= 301 && value < 400);
}

namespace {
// Both texts are UTF-8 literals and must be read with fromUtf8, or the Polish letters come out
// wrong.
struct TCodeText {
    const char *meaning;
    const char *advice;
};
// Built on the first call and shared afterwards. The initialization of a local static is
// thread-safe and the table is const, so a worker thread can read it too. The advice for 419 holds
// a %1 that Advice fills in; a new entry with a placeholder would need the same treatment there.
const QHash<int, TCodeText> &codeTexts() {
    static const QHash<int, TCodeText> texts{
        {100,
         {"Rozpoczęto sesję przesyłania plików; bramka nie otrzymała zakończenia wysyłki",
          "Jeśli stan się utrzymuje, wyślij dokument ponownie."}},
        {101,
         {"Odebrano część zadeklarowanych plików", "Jeśli stan się utrzymuje, wyślij dokument ponownie."}},
        {102, {"Ponów żądanie UPO", "Sprawdź UPO ponownie za chwilę."}},
        {110,
         {"Sesja wygasła - nie przesłano wszystkich zadeklarowanych plików", "Wyślij dokument ponownie."}},
        {120,
         {"Sesja zamknięta poprawnie, dokument jest weryfikowany",
          "Sprawdź UPO później; weryfikacja może potrwać do kilku godzin. Nie wysyłaj dokumentu ponownie."}},
        {200,
         {"Przetwarzanie zakończone poprawnie, UPO dostępne",
          "UPO jest zapisane w bazie danych: to dowód złożenia dokumentu."}},
        {300,
         {"Nieprawidłowy numer referencyjny",
          "Bramka nie zna tego numeru: jeśli dokument nie został złożony, wyślij go ponownie."}},
        {301, {"Dokument w trakcie przetwarzania", "Sprawdź UPO później."}},
        {302, {"Dokument wstępnie przetworzony", "Sprawdź UPO później."}},
        {303, {"Trwa weryfikacja podpisu dokumentu", "Sprawdź UPO później."}},
        {304, {"Trwa sprawdzanie, czy dokument nie jest duplikatem", "Sprawdź UPO później."}},
        {401,
         {"Weryfikacja negatywna - dokument niezgodny ze schematem XSD",
          "Popraw dokument według opisu błędu i wyślij go ponownie."}},
        {403, {"Dokument z nieprawidłowym podpisem", "Podpisz dokument ponownie i wyślij go jeszcze raz."}},
        {404,
         {"Dokument z nieważnym certyfikatem", "Podpisz dokument ważnym certyfikatem i wyślij ponownie."}},
        {405,
         {"Dokument z odwołanym certyfikatem", "Podpisz dokument ważnym certyfikatem i wyślij ponownie."}},
        {406,
         {"Dokument z certyfikatem z nieobsługiwanym dostawcą",
          "Podpisz dokument certyfikatem kwalifikowanym obsługiwanego dostawcy i wyślij ponownie."}},
        {407,
         {"Duplikat - taki dokument został już przesłany",
          "Nie wysyłaj go ponownie: UPO należy pobrać dla numeru referencyjnego oryginału."}},
        {408,
         {"Dokument zawiera błędy uniemożliwiające jego przetworzenie",
          "Sprawdź dokument (opis błędu) i wyślij go ponownie."}},
        {409, {"Nieprawidłowa liczba lub rodzaj elementów", "Sprawdź dokument i wyślij go ponownie."}},
        {410, {"Przesłane pliki nie są prawidłowym archiwum ZIP", "Wyślij dokument ponownie."}},
        {411,
         {"W systemie jest już złożona identyczna deklaracja VAT",
          "Nie wysyłaj jej ponownie; jeśli trzeba coś zmienić, złóż korektę."}},
        {412,
         {"Dokument nieprawidłowo zaszyfrowany",
          "Sprawdź klucz Ministerstwa (rsa.pem, rsa_test.pem) i wyślij dokument ponownie."}},
        {413, {"Suma kontrolna dokumentu niezgodna z deklarowaną wartością", "Wyślij dokument ponownie."}},
        {415,
         {"Przesłany rodzaj dokumentu nie jest obsługiwany w systemie",
          "Sprawdź rodzaj i wersję formularza dokumentu."}},
        {417,
         {"Błąd odszyfrowania danych autoryzujących: bramka nie odczytała ich kluczem tej wysyłki",
          "Dane zaszyfrowano kluczem Ministerstwa innego środowiska (testowym zamiast produkcyjnego albo "
          "odwrotnie) lub nieaktualnym: sprawdź klucze (taliron-cli certs, rsa.pem, rsa_test.pem) i wyślij "
          "dokument ponownie."}},
        {418,
         {"Dane autoryzujące niezgodne ze schematem XSD (SIG-2008)",
          "Sprawdź plik danych autoryzujących: NIP albo PESEL, pierwsze imię (do 30 znaków), nazwisko (do "
          "81), "
          "data urodzenia RRRR-MM-DD i kwota z kropką i najwyżej dwoma miejscami po niej; potem wyślij "
          "ponownie."}},
        {419,
         {"Błąd w danych autoryzujących: nie zgadzają się z danymi podatnika w urzędzie",
          "Kwota to przychód z zeznania za rok sprzed dwóch lat (dla wysyłki w tym roku: za rok %1), co do "
          "grosza, bez zaokrąglania, nie łączny przychód małżonków; 0 tylko wtedy, gdy zeznania nie "
          "złożono. Sprawdź też NIP lub PESEL, pierwsze imię, nazwisko i datę urodzenia, potem wyślij "
          "ponownie."}},
        {420,
         {"Brak aktualnego pełnomocnictwa/upoważnienia do podpisywania dokumentu",
          "Złóż pełnomocnictwo (UPL-1) w urzędzie skarbowym albo podpisz dokument certyfikatem podatnika."}},
        {422,
         {"Dokument złożony z użyciem danych autoryzujących może złożyć wyłącznie podatnik, będący osobą "
          "fizyczną",
          "Ten podatnik nie jest osobą fizyczną: podpisz dokument certyfikatem kwalifikowanym albo profilem "
          "zaufanym osoby uprawnionej (z pełnomocnictwem UPL-1) i wyślij ponownie."}},
        {423,
         {"Dokument z certyfikatem bez wymaganych atrybutów",
          "Podpisz dokument certyfikatem z numerem PESEL lub NIP właściciela."}},
        {424,
         {"Dokument nie może być podpisany z użyciem danych autoryzujących",
          "Ten formularz nie przyjmuje danych autoryzujących: podpisz go certyfikatem kwalifikowanym albo "
          "profilem zaufanym i wyślij ponownie."}},
        {425, {"Weryfikacja negatywna - niespójne dane", "Sprawdź dane dokumentu i wyślij go ponownie."}},
        {426,
         {"Nieprawidłowe kodowanie znaków w danych autoryzujących",
          "Zapisz plik danych autoryzujących w kodowaniu UTF-8 (tak, jak deklaruje jego nagłówek XML) albo "
          "wpisz dane w oknie wysyłki, potem wyślij ponownie."}},
    };
    return texts;
}
} // namespace

// Goes from the exact entry to the broad class. 401 has its own text; 414 is not in the table and
// gives "Dokument odrzucony"; 250 is final and gives "Przetwarzanie zakończone"; 305 falls to
// "Przetwarzanie trwa".
QString TUpoCheck::Meaning(const QString &code) {
    int value = 0;
    if (!wholeNumber(code, &value))
        return QStringLiteral("Brak kodu statusu");
    if (const auto it = codeTexts().constFind(value); it != codeTexts().cend())
        return QString::fromUtf8(it->meaning);
    if (value >= 400 && value < 500)
        return QStringLiteral("Dokument odrzucony");
    if (IsFinal(code))
        return QStringLiteral("Przetwarzanie zakończone");
    return QStringLiteral("Przetwarzanie trwa");
}

// Follows the same order as Meaning, but without a separate case for final codes: an unlisted 250
// gets the closing advice to check later.
QString TUpoCheck::Advice(const QString &code) {
    int value = 0;
    if (!wholeNumber(code, &value))
        return QStringLiteral("Sprawdź połączenie i zapytaj o UPO ponownie później.");
    // This must come before the general lookup, which would show the bare %1. The year is worked
    // out at each call, so a send in 2031 asks for the income of 2029.
    if (value == 419)
        return QString::fromUtf8(codeTexts().value(419).advice).arg(QDate::currentDate().year() - 2);
    if (const auto it = codeTexts().constFind(value); it != codeTexts().cend())
        return QString::fromUtf8(it->advice);
    if (value >= 400 && value < 500)
        return QStringLiteral("Sprawdź opis błędu, popraw dokument i wyślij go ponownie.");
    return QStringLiteral("Sprawdź UPO później.");
}

// Code 301 gives "Kod 301: Dokument w trakcie przetwarzania. Sprawdź UPO później."; an empty code
// is shown as "-" with the advice about the connection.
TLogLine TUpoCheck::MeaningLine(const QString &code) {
    return {TLogLine::Plain, kBlanks24 + QStringLiteral("Kod ") +
                                 (code.isEmpty() ? QStringLiteral("-") : code) + QStringLiteral(": ") +
                                 Meaning(code) + QStringLiteral(". ") + Advice(code)};
}
