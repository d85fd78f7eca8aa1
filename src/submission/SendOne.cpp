/*
 * Sends one document to the gateway, in one go or in two steps around a signature made elsewhere,
 * and reports the outcome as log lines. Send and ExportUnsigned look the document up, claim it,
 * weigh the last journal attempt, rebuild the file and hand it to the pipeline; ImportSigned works
 * from the files the export kept. While the pipeline runs, a hook writes its stages to the journal
 * under the attempt's id. Conclude then reads the pipeline's last state, so it must run before
 * another document goes through.
 */
#include "submission/SendOne.h"

#include "common/Error.h"
#include "documents/XmlUnLoaderDBToDOM.h"
#include "shell/Consts.h"
#include "signer/VantelSignXML.h"
#include "store/DocumentClaim.h"
#include "submission/AuthorizationData.h"
#include "submission/CodeAndSendDoc.h"
#include "submission/DocumentSubject.h"
#include "submission/PendingSignature.h"
#include "submission/SendJournal.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QVariant>

#include <exception>

namespace {

const QString kBlanks14 = QString(14, QLatin1Char(' '));
const QString kBlanks24 = QString(24, QLatin1Char(' '));

// For subject "A" and reference "R" this gives " - Dokument: A - Numer Referencyjny: [R]"; an
// empty reference leaves the brackets empty.
QString tail(const QString &subject, const QString &reference) {
    return QStringLiteral(" - ") + QStringLiteral("Dokument: ") + subject + QStringLiteral(" - ") +
           QStringLiteral("Numer Referencyjny: ") + QLatin1Char('[') + reference + QLatin1Char(']');
}

TLogLine error(const QString &text) {
    return {TLogLine::BoldError, kBlanks14 + Consts::MarkErr + QLatin1Char(' ') + text};
}

TLogLine plain(const QString &text) {
    return {TLogLine::Plain, kBlanks24 + text};
}

// "na bramce testowej", "przez bramkę testową".
QString gatewayAt(bool test) {
    return test ? QStringLiteral("na bramce testowej") : QStringLiteral("na bramce produkcyjnej");
}
QString gatewayBy(bool test) {
    return test ? QStringLiteral("przez bramkę testową") : QStringLiteral("przez bramkę produkcyjną");
}

// SHA-256 of the file's bytes in Base64, 44 characters long; empty when the file cannot be opened
// or read.
QString fileDigest(const QString &file) {
    QFile f(file);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f))
        return QString();
    return QString::fromLatin1(hash.result().toBase64());
}

// Gives the claim back when the scope ends, by return or exception. It must be made only after
// Claim succeeded, or it would release a claim this send does not hold.
struct Release {
    TDocumentClaim &claim;
    int id;
    ~Release() { claim.release(id); }
};

// Deletes the rebuilt work file at the end of the scope. Made after Release, it is destroyed
// before it, so the file is gone before the claim is given up.
struct Remove {
    QString file;
    ~Remove() {
        if (!file.isEmpty())
            QFile::remove(file);
    }
};

// Each stage is written to the journal as it completes; the reference
// number before stage 4 starts.
TCodeAndSendDoc::TStageHook journalHook(TSendJournal &journal, int attempt) {
    // The journal is captured by reference and the attempt by value, so the hook must not outlive
    // the caller's journal object; callers clear it with setStageDone(nullptr) once the pipeline
    // returns.
    return [&journal, attempt](const TSendState &s) {
        // Stage 3 yields the reference number and the session timeout; MayStart later needs both
        // to judge a send that stopped short.
        if (s.stage == 3)
            journal.setReference(attempt, s.referenceNumber, s.sessionTimeout);
        else
            journal.setStage(attempt, s.stage);
    };
}

void unmark(const QSqlDatabase &db, int id) {
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE JPKDOKUMENTY SET CZY_ZAZNACZONO = 0 WHERE ID = ?"));
    q.addBindValue(id);
    q.exec(); // a mark that stays is no harm
}

} // namespace

TSendOne::TSendOne(QSqlDatabase db, TCodeAndSendDoc &pipeline, const TGatewaySettings &settings,
                   TDocumentClaim &claim)
    : db_(std::move(db)), pipeline_(pipeline), settings_(settings), claim_(claim) {}

QList<TLogLine> TSendOne::SentLines(const QString &subject, const QString &reference) {
    return {{TLogLine::BoldOK,
             kBlanks14 + Consts::MarkOK + QStringLiteral(" Wysłano ") + tail(subject, reference)}};
}

QList<TLogLine> TSendOne::FailedLines(const QString &subject, const QString &reference,
                                      const QString &message, int stage) {
    QList<TLogLine> lines{error(QStringLiteral("Błąd przesłania dokumentu: ") + tail(subject, reference)),
                          plain(message.trimmed())};
    if (const QString advice = StageAdvice(stage); !advice.isEmpty())
        lines << plain(advice);
    return lines;
}

// Stages 1 to 4 end in advice to send again. Stage 5 differs: the data had already gone up and
// only the confirmation is lacking, so the user must check the code first to avoid filing twice.
QString TSendOne::StageAdvice(int stage) {
    switch (stage) {
    case 1:
        return QStringLiteral(
            "Co zrobić: sprawdź, czy obok programu są biblioteki i klucze Ministerstwa "
            "(rsa.pem, rsa_test.pem), a dokument jest poprawnym plikiem JPK; potem wyślij ponownie.");
    case 2:
        return QStringLiteral(
            "Co zrobić: wybierz ważny certyfikat podpisu (i podaj jego hasło lub PIN), potem "
            "wyślij ponownie.");
    case 3:
        return QStringLiteral(
            "Co zrobić: bramka nie przyjęła metadanych albo nie odpowiedziała; sprawdź połączenie "
            "z internetem i wyślij ponownie później.");
    case 4:
        return QStringLiteral(
            "Co zrobić: dane nie dotarły do bramki, a dokument nie został złożony; wyślij go "
            "ponownie (niedokończona sesja wygaśnie sama).");
    case 5:
        return QStringLiteral(
            "Co zrobić: bramka nie potwierdziła zakończenia wysyłki. Sprawdź UPO dokumentu: "
            "kod 120 lub 200 znaczy, że dokument przyjęto (nie wysyłaj go ponownie); kod 100 "
            "lub 110 - wyślij go ponownie.");
    default:
        return QString();
    }
}

// Answers from the journal alone; the gateway is not asked. The two gateways are weighed apart, so
// a test filing does not block a production one.
QString TSendOne::Refusal(const QSqlDatabase &db, int id, bool test) {
    const TSendJournal::TAttempt last = TSendJournal(db).latestWithReference(id, test);
    if (!last.found())
        return QString();
    const QString code = last.code ? QString::number(*last.code) : QString();
    if (last.state == TSendJournal::State::Filed)
        return QStringLiteral("złożony %1, numer referencyjny %2, UPO zapisane")
            .arg(gatewayAt(test), last.reference);
    if (last.code && TUpoCheck::IsTaken(code))
        return QStringLiteral("przyjęty %1 (kod %2), numer referencyjny %3")
            .arg(gatewayBy(test), code, last.reference);
    return QString();
}

// Gives a note just for an attempt whose outcome is open: a closed state or a stored code that
// does not mean acceptance gives none. The query it announces is made by MayStart.
QString TSendOne::UnfinishedNote(const QSqlDatabase &db, int id, bool test) {
    const TSendJournal::TAttempt last = TSendJournal(db).latestWithReference(id, test);
    if (!last.found() || last.state == TSendJournal::State::Refused ||
        last.state == TSendJournal::State::Filed || last.state == TSendJournal::State::Duplicate)
        return QString();
    if (last.code && !TUpoCheck::IsTaken(QString::number(*last.code)))
        return QString();
    return QStringLiteral("Poprzednia wysyłka (numer referencyjny %1, %2, etap %3/5) nie ma odpowiedzi "
                          "bramki: najpierw pytam bramkę o jej stan; wyślę ponownie tylko wtedy, gdy jej nie "
                          "przyjęła.")
        .arg(last.reference, TSendJournal::stateText(last.state))
        .arg(last.stage);
}

// Returns true with the claim held and false with a line when another station holds it. An error
// of the claim itself is thrown, so that it is not shown as a busy document.
bool TSendOne::Claim(int id, const QString &subject, QList<TLogLine> &lines) {
    if (claim_.claim(id))
        return true;
    if (!claim_.error().isEmpty())
        throw TError(claim_.error());
    const QString holder = claim_.holder(id);
    // The order matters: a take-over is tried just when the holder's process is known to be gone,
    // and if takeOver fails the document still counts as being sent elsewhere.
    if (!holder.isEmpty() && TSendJournal::ownerGone(holder) && claim_.takeOver(id, holder)) {
        lines << TLogLine{
            TLogLine::BoldWarning,
            kBlanks14 + Consts::MarkWarn + QStringLiteral(" Dokument nr: ") + subject +
                QStringLiteral(" był zablokowany przez wysyłkę, której proces już nie działa (") +
                holder.section(QLatin1Char(':'), 0, 1) + QStringLiteral("); blokadę zwolniono.")};
        return true;
    }
    lines << error(QStringLiteral("Dokument nr: ") + subject +
                   QStringLiteral(" jest właśnie wysyłany z innego stanowiska "));
    return false;
}

// Keeps the rule that a document is not sent again while an earlier send may still have been
// accepted; in doubt the answer is no. The caller must hold the claim, so that no other station
// starts a send between this check and the new attempt.
bool TSendOne::MayStart(int id, bool test, const QString &subject, QList<TLogLine> &lines) {
    TSendJournal journal(db_);
    const TSendJournal::TAttempt last = journal.latestWithReference(id, test);
    if (!last.found() || last.state == TSendJournal::State::Refused ||
        last.state == TSendJournal::State::Duplicate)
        return true;
    if (const QString refusal = Refusal(db_, id, test); !refusal.isEmpty()) {
        lines << error(QStringLiteral("Dokument nr: ") + subject +
                       QStringLiteral(" posiada już numer referencyjny: ") + refusal + QLatin1Char('.'));
        return false;
    }
    // The gateway says what became of it.
    lines << TLogLine{TLogLine::BoldWarning, kBlanks14 + Consts::MarkWarn +
                                                 QStringLiteral(" Poprzednia wysyłka dokumentu nie została "
                                                                "zakończona") +
                                                 tail(subject, last.reference) +
                                                 QStringLiteral("; sprawdzam jej stan na bramce.")};
    TUpoCheck check(db_, settings_);
    check.CheckAttempt(last.id);
    lines << check.Lines();
    const QString code = check.Code();
    if (check.Receipt() || TUpoCheck::IsTaken(code) || code == QStringLiteral("407")) {
        lines << error(
            QStringLiteral("Dokument nr: ") + subject +
            QStringLiteral(" został już przyjęty przez bramkę (numer referencyjny %1): nie wysyłam go "
                           "ponownie.")
                .arg(TSendJournal(db_).load(check.Attempt()).reference));
        return false;
    }
    if (code.isEmpty()) {
        // No word from the gateway: only a session past its time may be
        // taken as lost, and never one whose end the gateway confirmed.
        const TSendJournal::TAttempt a = journal.load(last.id);
        // A missing or negative timeout becomes 0, which the test below takes as unknown, so such
        // a session does not count as expired.
        const int limit = a.sessionTimeout > 0 ? a.sessionTimeout : 0;
        // With a timeout of 900 seconds and a last change at 12:00:00 in stage 4, the session
        // counts as expired from just after 12:15:00. At stage 5 it does not expire, however old
        // it is.
        const bool expired =
            a.stage < 5 && limit > 0 && a.changed.addSecs(limit) < QDateTime::currentDateTime();
        if (!expired) {
            lines << error(QStringLiteral("Dokument nr: ") + subject +
                           QStringLiteral(" - nie wiadomo, czy bramka przyjęła poprzednią wysyłkę; spróbuj "
                                          "ponownie później."));
            return false;
        }
    }
    // Reached in two ways: the gateway gave a code that does not mean acceptance, or it stayed
    // silent and the session ran out.
    lines << plain(QStringLiteral("Bramka nie przyjęła poprzedniej wysyłki (%1): wysyłam dokument ponownie.")
                       .arg(code.isEmpty() ? QStringLiteral("brak odpowiedzi po czasie sesji")
                                           : QStringLiteral("kod ") + code));
    return true;
}

// Runs before Claim, so that no claim is made for an id without a document. A query that fails
// gives the same line.
bool TSendOne::Exists(int id, QList<TLogLine> &lines) {
    QSqlQuery exists(db_);
    exists.prepare(QStringLiteral("SELECT COUNT(*) FROM JPKDOKUMENTY WHERE ID = ?"));
    exists.addBindValue(id);
    if (!exists.exec() || !exists.next() || exists.value(0).toInt() == 0) {
        lines << error(QStringLiteral("Nie ma dokumentu nr %1 w bazie danych.").arg(id));
        return false;
    }
    return true;
}

// Exports the document into a fresh file in the work folder. A returned name passes ownership to
// the caller, who deletes the file through Remove; on failure it is deleted here.
QString TSendOne::Rebuild(int id, const QString &subject, QList<TLogLine> &lines) {
    QString file;
    if (!pipeline_.WorkFolder().isEmpty()) {
        // QTemporaryFile just reserves a unique name in place of the XXXXXX; it is closed at the
        // end of this block, before the unloader writes to the file by name.
        QTemporaryFile temp(pipeline_.WorkFolder() + QStringLiteral("tempXXXXXX.xml"));
        // Without this the file would be deleted with temp, and its name would be free for another
        // process to take.
        temp.setAutoRemove(false);
        if (temp.open())
            file = temp.fileName();
    }
    QString reason;
    int rows = 0;
    if (file.isEmpty()) {
        reason = QStringLiteral("Nie można utworzyć pliku tymczasowego w folderze roboczym.");
    } else {
        try {
            TXmlUnLoaderDBToDOM unloader(id, db_);
            rows = unloader.SaveDocToXML(id, file);
            reason = unloader.errorText();
        } catch (const std::exception &e) {
            reason = QString::fromUtf8(e.what());
        }
    }
    if (rows > 0)
        return file;
    if (!file.isEmpty())
        QFile::remove(file);
    lines << error(QStringLiteral("Dokument nr: ") + subject +
                   QStringLiteral(" błąd exportu danych/tworzenia pliku JPK !!! "));
    if (!reason.isEmpty())
        lines << plain(reason);
    return QString();
}

QString TSendOne::SignatureRoot() const {
    if (!signatureRoot_.isEmpty())
        return signatureRoot_;
    return pipeline_.WorkFolder().isEmpty() ? QString()
                                            : pipeline_.WorkFolder() + QStringLiteral("do-podpisu/");
}

TSendJournal::TAttempt TSendOne::Waiting(const QSqlDatabase &db, int id) {
    const TSendJournal journal(db);
    const TSendJournal::TAttempt production = journal.awaitingSignature(id, false);
    const TSendJournal::TAttempt test = journal.awaitingSignature(id, true);
    // The higher id is the newer attempt. When neither gateway has a waiting one, the result is an
    // attempt not found, so callers must test found().
    return production.id > test.id ? production : test;
}

// Does nothing when no attempt waits, so Send and ExportUnsigned call it without asking. The
// journal entry is closed before the files go, so an interruption leaves stray files rather than
// an attempt waiting for missing ones.
void TSendOne::GiveUpWaiting(int id, bool test, const QString &why, QList<TLogLine> &lines) {
    TSendJournal journal(db_);
    const TSendJournal::TAttempt waiting = journal.awaitingSignature(id, test);
    if (!waiting.found())
        return;
    journal.setFailed(waiting.id, QStringLiteral("Wysyłka do podpisu porzucona: ") + why);
    TPendingSignature(SignatureRoot()).Remove(waiting.id);
    lines << plain(QStringLiteral("Wysyłkę czekającą na podpis (wyeksportowaną %1) porzucono: %2")
                       .arg(waiting.started.toString(QStringLiteral("yyyy-MM-dd hh:mm")), why));
}

// Ends an attempt as sent, duplicate or failed. A success writes nothing to the journal here,
// since the stage hook has done so already; the other two are recorded here.
void TSendOne::Conclude(int id, bool test, const QString &subject, const QString &message, TResult &r) {
    TSendJournal journal(db_);
    const TSendState &state = pipeline_.LastState();
    const QString reference = state.stage >= 3 ? state.referenceNumber : QString();
    if (r.sent) {
        r.lines << SentLines(subject, reference);
        if (test)
            r.lines << plain(QStringLiteral("Wysyłka testowa: dokument nie został złożony w Ministerstwie."));
        unmark(db_, id);
        return;
    }
    // Both the code and a well-formed original number are needed. A 170 without a usable number
    // falls through to an ordinary failure, as there would be nothing to check or record.
    if (state.refusalCode == 170 && TCodeAndSendDoc::IsReferenceNumber(state.original)) {
        r.duplicate = true;
        journal.setDuplicate(r.attempt, state.original, message);
        r.lines << TLogLine{TLogLine::BoldWarning, kBlanks14 + Consts::MarkWarn + QLatin1Char(' ') +
                                                       message.trimmed() + tail(subject, state.original)};
        // The original gets a journal entry of its own, and the check runs on that entry, not on
        // the attempt just made.
        const int original = journal.recordOriginal(journal.load(r.attempt), state.original);
        TUpoCheck check(db_, settings_);
        // The duplicate is already recorded at this point, so a failing check adds a line and does
        // not undo the outcome.
        try {
            check.CheckAttempt(original);
            r.lines << check.Lines();
        } catch (const std::exception &e) {
            r.lines << plain(QString::fromUtf8(e.what()));
        }
        unmark(db_, id);
        return;
    }
    const QString failure = message.isEmpty() ? QStringLiteral("Wysyłka nie została potwierdzona.") : message;
    journal.setFailed(r.attempt, failure);
    // state.stage is the last stage completed, so the failed one is the next: 3 completed gives
    // the advice for stage 4. Without a message, 0 suppresses the advice.
    r.lines << FailedLines(subject, reference, failure, message.isEmpty() ? 0 : state.stage + 1);
}

// Each check before the journal row is opened can stop the send with its reason in the lines;
// r.attempt is then still 0, which sets a document held back apart from a failed send.
TSendOne::TResult TSendOne::Send(int id, bool test) {
    TResult r;
    const QString subject = TDocumentSubject::Describe(db_, id);
    if (!Exists(id, r.lines) || !Claim(id, subject, r.lines))
        return r;
    const Release release{claim_, id};
    if (!MayStart(id, test, subject, r.lines))
        return r;

    const QString file = Rebuild(id, subject, r.lines);
    if (file.isEmpty())
        return r;
    const Remove remove{file};
    if (pipeline_.HasAuthData()) {
        // A refusal the gateway would give (422) comes before anything is sent.
        QString note;
        // Reads the rebuilt file, hence its place after Rebuild. A non-empty result stops the
        // send; note is a remark that lets it go on.
        if (const QString why = TAuthorizationData::Refusal(file, &note); !why.isEmpty()) {
            r.lines << error(QStringLiteral("Dokument nr: ") + subject +
                             QStringLiteral(" - nie wysłano z danymi autoryzującymi:"))
                    << plain(why);
            return r;
        }
        if (!note.isEmpty())
            r.lines << plain(note);
    }
    // Left until the document is rebuilt and accepted for sending: an earlier return keeps the
    // waiting export usable.
    GiveUpWaiting(id, test, QStringLiteral("dokument wysłano z innym podpisem."), r.lines);

    TSendJournal journal(db_);
    // Opened before the pipeline starts, because the stage hook needs the id. The digest ties the
    // row to the exact file sent.
    r.attempt = journal.open(id, test, settings_.baseUrl(test), fileDigest(file));
    pipeline_.setStageDone(journalHook(journal, r.attempt));
    QString message;
    r.sent = pipeline_.sendJPK(file, message, test);
    pipeline_.setStageDone(nullptr);
    Conclude(id, test, subject, message, r);
    return r;
}

// Same path as Send up to the file, but the pipeline only writes the unsigned metadata to target.
// The claim ends with this call while the attempt stays waiting, so the document is not locked
// while the user signs.
TSendOne::TResult TSendOne::ExportUnsigned(int id, bool test, const QString &target) {
    TResult r;
    const QString subject = TDocumentSubject::Describe(db_, id);
    if (!Exists(id, r.lines) || !Claim(id, subject, r.lines))
        return r;
    const Release release{claim_, id};
    if (!MayStart(id, test, subject, r.lines))
        return r;
    const QString file = Rebuild(id, subject, r.lines);
    if (file.isEmpty())
        return r;
    const Remove remove{file};
    GiveUpWaiting(id, test, QStringLiteral("dokument wyeksportowano do podpisu ponownie."), r.lines);

    TSendJournal journal(db_);
    const TPendingSignature pending(SignatureRoot());
    pending.Sweep(db_);
    r.attempt = journal.open(id, test, settings_.baseUrl(test), fileDigest(file));
    const QString keep = pending.Make(r.attempt);
    pipeline_.setStageDone(journalHook(journal, r.attempt));
    QString message;
    const bool exported = pipeline_.exportUnsigned(file, keep, target, message, test);
    pipeline_.setStageDone(nullptr);
    // A failed export leaves nothing to sign: the kept files go and the attempt is closed, so it
    // no longer waits for a signature.
    if (!exported) {
        pending.Remove(r.attempt);
        journal.setFailed(r.attempt, message);
        r.lines << error(QStringLiteral("Błąd eksportu do podpisu: ") + QStringLiteral("Dokument: ") +
                         subject)
                << plain(message.trimmed());
        return r;
    }
    journal.setAwaitingSignature(r.attempt);
    r.waiting = true;
    r.lines << TLogLine{TLogLine::BoldOK, kBlanks14 + Consts::MarkOK +
                                              QStringLiteral(" Wyeksportowano do podpisu - Dokument: ") +
                                              subject}
            << plain(QStringLiteral("Plik do podpisu: ") + target)
            << plain(QStringLiteral("Podpisz go profilem zaufanym na stronie gov.pl „Podpisz dokument "
                                    "elektronicznie – wykorzystaj podpis zaufany”"))
            << plain(QStringLiteral("i wskaż pobrany podpisany plik w „Importuj podpisany”; wysyłka %1 czeka "
                                    "do tego czasu.")
                         .arg(gatewayBy(test)));
    return r;
}

// Sends what was exported, not the document as it stands now: nothing is rebuilt from the
// database, since the signature covers the exported metadata.
TSendOne::TResult TSendOne::ImportSigned(int id, bool test, const QString &signedFile) {
    TResult r;
    const QString subject = TDocumentSubject::Describe(db_, id);
    if (!Exists(id, r.lines) || !Claim(id, subject, r.lines))
        return r;
    const Release release{claim_, id};
    TSendJournal journal(db_);
    const TSendJournal::TAttempt waiting = journal.awaitingSignature(id, test);
    if (!waiting.found()) {
        r.lines << error(QStringLiteral("Dokument nr: ") + subject +
                         QStringLiteral(" nie czeka na podpis %1: najpierw wyeksportuj go do podpisu.")
                             .arg(gatewayAt(test)));
        return r;
    }
    r.attempt = waiting.id;
    // Filed meanwhile from elsewhere: the signed file would be a duplicate.
    if (!MayStart(id, test, subject, r.lines)) {
        // The waiting attempt was not sent, so the result must not name it as this call's send.
        r.attempt = 0;
        return r;
    }
    const TPendingSignature pending(SignatureRoot());
    const QString keep = pending.Find(waiting.id);
    pipeline_.setStageDone(journalHook(journal, r.attempt));
    QString message;
    r.sent = !keep.isEmpty() && pipeline_.sendSigned(keep, signedFile, message, test);
    pipeline_.setStageDone(nullptr);
    // Three ways on: the kept files are gone, the attempt goes on waiting, or it is over. A
    // failure at stage 2 with neither a reference nor a refusal code keeps it waiting; stage 2
    // with code 170 is an answer and ends it.
    if (keep.isEmpty()) {
        message = TCodeAndSendDoc::MsgImport(VANTEL_IMPORT_E_EXPORTED, signedFile);
    } else if (const TSendState &state = pipeline_.LastState();
               !r.sent && (state.stage < 2 ||
                           (state.stage == 2 && state.referenceNumber.isEmpty() && state.refusalCode == 0))) {
        // The file was not taken, or the gateway did not answer it: the
        // attempt still waits, for the right file or for the same one again.
        journal.setAwaitingSignature(r.attempt, message);
        r.waiting = true;
        // Below stage 2 the signed file itself was not taken and the user must supply another; at
        // stage 2 the same file can be imported again.
        r.fileRefused = state.stage < 2;
        if (state.stage < 2)
            r.lines << error(QStringLiteral("Nie przyjęto podpisanego pliku - Dokument: ") + subject)
                    << plain(message.trimmed());
        else
            r.lines << error(QStringLiteral("Błąd przesłania dokumentu: - Dokument: ") + subject)
                    << plain(message.trimmed())
                    << plain(
                           QStringLiteral("Co zrobić: bramka nie przyjęła metadanych albo nie odpowiedziała; "
                                          "wysyłka nadal czeka - zaimportuj ten sam podpisany plik ponownie "
                                          "później."));
        return r;
    }
    pending.Remove(r.attempt);
    Conclude(id, test, subject, message, r);
    return r;
}

TSendOne::TResult TSendOne::GiveUpSignature(int id, bool test) {
    TResult r;
    const QString subject = TDocumentSubject::Describe(db_, id);
    if (!Exists(id, r.lines))
        return r;
    // Checked here because GiveUpWaiting says nothing when no attempt waits, and the user should
    // get an answer.
    if (!TSendJournal(db_).awaitingSignature(id, test).found()) {
        r.lines << error(QStringLiteral("Dokument nr: ") + subject +
                         QStringLiteral(" nie czeka na podpis %1.").arg(gatewayAt(test)));
        return r;
    }
    GiveUpWaiting(id, test, QStringLiteral("na życzenie użytkownika."), r.lines);
    return r;
}
