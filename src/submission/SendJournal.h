#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// The send journal (table JPK_WYSYLKI): one row per attempt to send a
// document, written as the gateway answers, so that a kill at any moment
// leaves a row that tells the truth. The reference number is committed the
// moment the InitUploadSigned answer is read; each later stage and every
// status query updates the row; the receipt is kept byte for byte. A
// production attempt also fills the document's own columns (REF_WYSYLKI,
// DATA_WYSYLKI, CZY_TESTOWA, STATUS_UPO): they tell of the latest production
// attempt that got a reference number. Every write commits at once; a
// failing statement throws TError with the engine's words.
class TSendJournal {
public:
    // What an attempt has come to.
    enum class State {
        Running,           // W_TOKU: under way, or its process died (see owner)
        Failed,            // BLAD: a stage failed; the message is in error
        Sent,              // WYSLANA: all five stages done, the receipt pending
        Filed,             // PRZYJETA: the checked receipt is kept
        Refused,           // ODRZUCONA: the gateway refused it for good (4xx, 300, 110)
        Duplicate,         // DUPLIKAT: the gateway names another filing as the original
        AwaitingSignature, // PODPIS: stage 1 done, the unsigned metadata out for a
                           // trusted-profile signature (nothing sent yet)
    };

    struct TAttempt {
        int id = 0;
        int document = 0;
        bool test = false;
        QString gateway;
        QString reference;
        int stage = 0; // the last stage completed (3: the reference is known)
        State state = State::Running;
        QDateTime started, changed;
        int sessionTimeout = 0; // TimeoutInSec of the InitUploadSigned answer
        std::optional<int> code;
        QString description;
        QString error;
        QString original; // the original's reference (170, 407)
        QString digest;   // SHA-256 (Base64) of the document sent
        QString owner;    // host:pid of the process that made it
        QByteArray upo;
        QString upoWarning;

        bool found() const { return id > 0; }
        // Stopped after the reference and before the end, with no word from
        // the gateway since.
        bool unfinished() const {
            return !reference.isEmpty() && (state == State::Running || state == State::Failed) && !code;
        }
    };

    explicit TSendJournal(QSqlDatabase db);

    // A new attempt, before stage 1.
    int open(int document, bool test, const QString &gateway, const QString &digest);
    // The InitUploadSigned answer was read: stage 3.
    void setReference(int attempt, const QString &reference, int sessionTimeout);
    // A later stage is done (4, 5: all done).
    void setStage(int attempt, int stage);
    void setFailed(int attempt, const QString &message);
    // The unsigned metadata went out to be signed elsewhere; note: why the
    // last signed file was not taken (empty: none came back yet).
    void setAwaitingSignature(int attempt, const QString &note = QString());
    // The gateway names the original filing (170 at InitUploadSigned).
    void setDuplicate(int attempt, const QString &original, const QString &description);
    // An answer of Status: the code and its description; state follows.
    void setStatus(int attempt, int code, const QString &description, State state);
    // A checked receipt (200).
    void setReceipt(int attempt, const QString &description, const QByteArray &upo, const QString &warning);
    // The original filing that the gateway named, recorded as the
    // document's filing (stage 5 reached, the receipt still to fetch).
    int recordOriginal(const TAttempt &duplicate, const QString &original);

    TAttempt load(int attempt) const;
    // The document's latest attempt to this gateway kind, if any.
    TAttempt latest(int document, bool test) const;
    // The document's latest attempt to this gateway kind when it waits for
    // a signature; else none.
    TAttempt awaitingSignature(int document, bool test) const;
    // The latest attempt with a reference number.
    TAttempt latestWithReference(int document, bool test) const;
    // The attempt of a reference number (the latest, when several).
    TAttempt byReference(const QString &reference) const;
    QList<TAttempt> history(int document) const;
    // A production filing of the document the gateway has taken (120, 200).
    bool hasProductionFiling(int document) const;

    // Who makes attempts in this process: host:pid.
    static QString processOwner();
    // The owner is a process of this host that no longer runs.
    static bool ownerGone(const QString &owner);

    static QString stateName(State state); // the column's text
    static QString stateText(State state); // in a few Polish words
    // The attempt's state as history shows it: an attempt whose process
    // died, or that stopped short with no word from the gateway, says so.
    static QString describe(const TAttempt &attempt);

private:
    void touch(int attempt, const char *assignments, const QVariantList &values);
    void mirror(int attempt);
    QList<TAttempt> select(const QString &where, const QVariantList &values) const;

    QSqlDatabase db_;
};
