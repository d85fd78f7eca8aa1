#pragma once

#include "submission/GatewaySettings.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// One line for the message log, with its look.
struct TLogLine {
    enum Style { BoldOK, BoldWarning, BoldError, Plain };
    Style style = Plain;
    QString text;
    bool operator==(const TLogLine &o) const { return style == o.style && text == o.text; }
};

// "Check one receipt", the core of the send view and the command line:
// asks the gateway for the status of an attempt's reference number, records
// the answer in the send journal and gives the log lines. A UPO becomes the
// receipt only when it parses safely, is a Potwierdzenie and names the
// attempt's reference number (TUpoDocument::Refusal); otherwise the code
// is recorded with the reason and the attempt stays pending. A duplicate
// (407) records the original's reference as the document's filing and
// fetches its receipt. Errors of the signing library's binding
// (EDllLibError) pass through; a database failure throws TError.
class TUpoCheck {
public:
    TUpoCheck(QSqlDatabase db, const TGatewaySettings &settings);

    // The check of one journal attempt; returns the text of the check (the
    // whole answer for a checked receipt, else the explanation).
    QString CheckAttempt(int attempt);
    // The check of a document's reference number: its attempt in the
    // journal (one is recorded for a number the journal lacks).
    QString CheckUpo(int id, const QString &reference, bool test);

    QString Code() const { return code_; }
    QList<TLogLine> Lines() const { return lines_; }
    // The checked receipt, byte for byte; empty without one.
    QByteArray Upo() const { return upo_; }
    bool Receipt() const { return !upo_.isEmpty(); }
    // Why the gateway's UPO was not taken as the receipt.
    QString Refusal() const { return refusal_; }
    // The attempt the outcome belongs to (the original's after a 407).
    int Attempt() const { return attempt_; }

    // The headline and, unless the code is 200, the explanation line.
    static QList<TLogLine> LogLines(const QString &code, const QString &text, const QString &subject,
                                    const QString &reference);
    // Codes that will not change any more (a UPO, or a refusal).
    static bool IsFinal(const QString &code);
    // The gateway has taken the filing (it is being verified or is filed):
    // a new send would be a duplicate.
    static bool IsTaken(const QString &code);
    // What a code means, in a few words, and what to do about it.
    static QString Meaning(const QString &code);
    static QString Advice(const QString &code);
    // The line with both, for the log.
    static TLogLine MeaningLine(const QString &code);

private:
    QString check(int attempt, int depth);

    QSqlDatabase db_;
    TGatewaySettings settings_;
    QString code_;
    QList<TLogLine> lines_;
    QByteArray upo_;
    QString refusal_;
    int attempt_ = 0;
};
