#pragma once

#include "submission/GatewaySettings.h"
#include "submission/SendJournal.h"
#include "submission/UpoCheck.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

class TCodeAndSendDoc;
class TDocumentClaim;

// "Send one document", the core of the send view's batch and of
// taliron-cli send: the document is claimed (a claim whose process is gone
// is released at once), the earlier attempt to the same gateway weighed (a
// status query says what the gateway knows of one that stopped short), the
// document rebuilt into the pipeline's work folder and sent, every stage
// written to the send journal as it completes (the reference number before
// stage 4), and the outcome given as log lines. A duplicate (170) records
// the original's reference as the document's filing and fetches its
// receipt. A sent document is unmarked. Never throws for the document's
// trouble: that is in the lines.
//
// With the pipeline's income authorization data, a taxpayer who is not a
// natural person is refused before anything is sent. The trusted profile
// goes in two steps on one journal attempt: ExportUnsigned (stage 1, the
// unsigned metadata written for the user, the attempt waiting for the
// signature) and ImportSigned (the signed file checked, stages 3 to 5); a
// new send or export of the document to the same gateway gives a waiting
// one up.
class TSendOne {
public:
    struct TResult {
        bool sent = false;
        int attempt = 0;          // the journal row of this send; 0 when none was opened
        bool duplicate = false;   // the gateway named an earlier filing (170)
        bool waiting = false;     // the attempt waits for a signature (after an export or a refused import)
        bool fileRefused = false; // the signed file was not taken (the user's to mend)
        QList<TLogLine> lines;
    };

    TSendOne(QSqlDatabase db, TCodeAndSendDoc &pipeline, const TGatewaySettings &settings,
             TDocumentClaim &claim);

    TResult Send(int id, bool test);

    // Where the sends waiting for a signature keep their files
    // (TPendingSignature); without it they stay beside the work folder.
    void setSignatureFolder(const QString &root) { signatureRoot_ = root; }
    // Trusted profile, first step: the unsigned metadata of the document
    // written to file.
    TResult ExportUnsigned(int id, bool test, const QString &file);
    // Second step: the signed file of the document's waiting attempt.
    TResult ImportSigned(int id, bool test, const QString &signedFile);
    // Gives the waiting attempt up; its files go.
    TResult GiveUpSignature(int id, bool test);
    // The document's attempt waiting for a signature (the newer of the two
    // gateways'), if any.
    static TSendJournal::TAttempt Waiting(const QSqlDatabase &db, int id);

    // Why the document may not go to this gateway now, from what the
    // journal knows (a filing taken or pending there); empty when it may
    // go (the send itself asks the gateway about an attempt that stopped
    // short).
    static QString Refusal(const QSqlDatabase &db, int id, bool test);
    // What happens to an earlier attempt that stopped short, before the
    // send decides (for a command that says what it will do).
    static QString UnfinishedNote(const QSqlDatabase &db, int id, bool test);

    // The lines of one outcome.
    static QList<TLogLine> SentLines(const QString &subject, const QString &reference);
    static QList<TLogLine> FailedLines(const QString &subject, const QString &reference,
                                       const QString &message, int stage);
    // What to do after a stage failed.
    static QString StageAdvice(int stage);

private:
    // Whether a new attempt may start; the lines say why not (or what was
    // found out).
    bool MayStart(int id, bool test, const QString &subject, QList<TLogLine> &lines);
    bool Claim(int id, const QString &subject, QList<TLogLine> &lines);
    // The document exists (else the line says so).
    bool Exists(int id, QList<TLogLine> &lines);
    // The document rebuilt into a work file; empty (the lines say why) when
    // it could not be.
    QString Rebuild(int id, const QString &subject, QList<TLogLine> &lines);
    // Gives up an attempt waiting for a signature; a line says so.
    void GiveUpWaiting(int id, bool test, const QString &why, QList<TLogLine> &lines);
    // The lines and journal entries of a send's outcome.
    void Conclude(int id, bool test, const QString &subject, const QString &message, TResult &r);
    QString SignatureRoot() const;

    QSqlDatabase db_;
    TCodeAndSendDoc &pipeline_;
    TGatewaySettings settings_;
    TDocumentClaim &claim_;
    QString signatureRoot_;
};
