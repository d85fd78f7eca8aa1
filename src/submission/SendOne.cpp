#include "submission/SendOne.h"

#include "common/Error.h"
#include "documents/XmlUnLoaderDBToDOM.h"
#include "shell/Consts.h"
#include "store/DocumentClaim.h"
#include "submission/CodeAndSendDoc.h"
#include "submission/DocumentSubject.h"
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

QString fileDigest(const QString &file) {
    QFile f(file);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f))
        return QString();
    return QString::fromLatin1(hash.result().toBase64());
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

bool TSendOne::Claim(int id, const QString &subject, QList<TLogLine> &lines) {
    if (claim_.claim(id))
        return true;
    if (!claim_.error().isEmpty())
        throw TError(claim_.error());
    const QString holder = claim_.holder(id);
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
        const int limit = a.sessionTimeout > 0 ? a.sessionTimeout : 0;
        const bool expired =
            a.stage < 5 && limit > 0 && a.changed.addSecs(limit) < QDateTime::currentDateTime();
        if (!expired) {
            lines << error(QStringLiteral("Dokument nr: ") + subject +
                           QStringLiteral(" - nie wiadomo, czy bramka przyjęła poprzednią wysyłkę; spróbuj "
                                          "ponownie później."));
            return false;
        }
    }
    lines << plain(QStringLiteral("Bramka nie przyjęła poprzedniej wysyłki (%1): wysyłam dokument ponownie.")
                       .arg(code.isEmpty() ? QStringLiteral("brak odpowiedzi po czasie sesji")
                                           : QStringLiteral("kod ") + code));
    return true;
}

TSendOne::TResult TSendOne::Send(int id, bool test) {
    TResult r;
    const QString subject = TDocumentSubject::Describe(db_, id);
    QSqlQuery exists(db_);
    exists.prepare(QStringLiteral("SELECT COUNT(*) FROM JPKDOKUMENTY WHERE ID = ?"));
    exists.addBindValue(id);
    if (!exists.exec() || !exists.next() || exists.value(0).toInt() == 0) {
        r.lines << error(QStringLiteral("Nie ma dokumentu nr %1 w bazie danych.").arg(id));
        return r;
    }
    if (!Claim(id, subject, r.lines))
        return r;
    struct Release {
        TDocumentClaim &claim;
        int id;
        ~Release() { claim.release(id); }
    } release{claim_, id};
    if (!MayStart(id, test, subject, r.lines))
        return r;

    QString file;
    if (!pipeline_.WorkFolder().isEmpty()) {
        QTemporaryFile temp(pipeline_.WorkFolder() + QStringLiteral("tempXXXXXX.xml"));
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
    struct Remove {
        QString file;
        ~Remove() {
            if (!file.isEmpty())
                QFile::remove(file);
        }
    } remove{file};
    if (rows <= 0) {
        r.lines << error(QStringLiteral("Dokument nr: ") + subject +
                         QStringLiteral(" błąd exportu danych/tworzenia pliku JPK !!! "));
        if (!reason.isEmpty())
            r.lines << plain(reason);
        return r;
    }

    TSendJournal journal(db_);
    r.attempt = journal.open(id, test, settings_.baseUrl(test), fileDigest(file));
    pipeline_.setStageDone([&journal, attempt = r.attempt](const TSendState &s) {
        if (s.stage == 3)
            journal.setReference(attempt, s.referenceNumber, s.sessionTimeout);
        else
            journal.setStage(attempt, s.stage);
    });
    QString message;
    r.sent = pipeline_.sendJPK(file, message, test);
    pipeline_.setStageDone(nullptr);
    const TSendState &state = pipeline_.LastState();
    const QString reference = state.stage >= 3 ? state.referenceNumber : QString();
    if (r.sent) {
        r.lines << SentLines(subject, reference);
        if (test)
            r.lines << plain(QStringLiteral("Wysyłka testowa: dokument nie został złożony w Ministerstwie."));
        unmark(db_, id);
        return r;
    }
    if (state.refusalCode == 170 && TCodeAndSendDoc::IsReferenceNumber(state.original)) {
        r.duplicate = true;
        journal.setDuplicate(r.attempt, state.original, message);
        r.lines << TLogLine{TLogLine::BoldWarning, kBlanks14 + Consts::MarkWarn + QLatin1Char(' ') +
                                                       message.trimmed() + tail(subject, state.original)};
        const int original = journal.recordOriginal(journal.load(r.attempt), state.original);
        TUpoCheck check(db_, settings_);
        try {
            check.CheckAttempt(original);
            r.lines << check.Lines();
        } catch (const std::exception &e) {
            r.lines << plain(QString::fromUtf8(e.what()));
        }
        unmark(db_, id);
        return r;
    }
    const QString failure = message.isEmpty() ? QStringLiteral("Wysyłka nie została potwierdzona.") : message;
    journal.setFailed(r.attempt, failure);
    r.lines << FailedLines(subject, reference, failure, message.isEmpty() ? 0 : state.stage + 1);
    return r;
}
