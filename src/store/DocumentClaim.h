#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// The claim a sending batch puts on its documents in the database before it
// sends them and takes off afterwards, so that two workstations never send
// one document twice. A document is held by one batch at a time (whether
// it may be sent again is the send journal's to say); a claim older than an
// hour was left by a batch that died and may be taken over, and one whose
// process is gone on this host at once (takeOver). Every statement is
// committed at once and tried again when another workstation's claim meets
// it.
class TDocumentClaim {
public:
    // owner: what names this batch in the database; empty makes one from
    // the host, the process and a random part.
    explicit TDocumentClaim(QSqlDatabase db, QString owner = QString());
    // Releases what the batch still holds.
    ~TDocumentClaim();
    TDocumentClaim(const TDocumentClaim &) = delete;
    TDocumentClaim &operator=(const TDocumentClaim &) = delete;

    // The documents of ids this batch now holds, in order: those held by
    // another batch are left out.
    QList<int> claim(const QList<int> &ids);
    bool claim(int id);
    void release(int id);
    void releaseAll();
    // Who holds the document now (empty: nobody).
    QString holder(int id) const;
    // Takes the document from a holder that is gone; false when another
    // holds it by now.
    bool takeOver(int id, const QString &gone);

    QList<int> held() const { return held_; }
    QString owner() const { return owner_; }
    // The database's words for the last statement that failed.
    QString error() const { return error_; }

    static constexpr int kStaleMinutes = 60;

private:
    QSqlDatabase db_;
    QString owner_;
    QString error_;
    QList<int> held_;
};
