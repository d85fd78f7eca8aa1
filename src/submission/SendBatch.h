#pragma once

#include "submission/BatchEvents.h"
#include "submission/GatewaySettings.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>

class TBackgroundTask;
class TCodeAndSendDoc;
class TSecret;

// Sends the marked documents of the send view, in the order given, through
// one pipeline for the whole batch, each by "send one document" (TSendOne:
// claimed, the earlier attempt weighed, rebuilt, sent, journaled stage by
// stage, unmarked when sent). Every document gets its own log lines, and a
// failing one never stops the batch; a cancel of the task stops it after
// the document in hand, or while it waits for another send of the same
// database. The questions before a batch are the window's: the batch asks
// none.
class TSendBatch {
public:
    // sourceConnection: the connection whose settings the batch's own
    // connection copies.
    TSendBatch(const QString &sourceConnection, const TGatewaySettings &settings, const QList<int> &ids,
               bool test);
    ~TSendBatch();
    TSendBatch(const TSendBatch &) = delete;
    TSendBatch &operator=(const TSendBatch &) = delete;

    // The batch's pipeline; a window may let it choose the certificate on
    // its own thread before the batch starts.
    TCodeAndSendDoc &Pipeline() { return *pipeline_; }

    // Income authorization data in place of a signature, per company (a
    // document of a company missing here is not sent); held until the batch
    // ends and then let go.
    void setAuthData(QHash<int, std::shared_ptr<const TSecret>> byCompany);
    // The trusted profile's steps in place of whole sends: the unsigned
    // metadata written to file, or the signed file sent (TSendOne).
    void setExport(const QString &file) { road_ = Road::Export, file_ = file; }
    void setImport(const QString &signedFile) { road_ = Road::Import, file_ = signedFile; }
    // Where sends waiting for a signature keep their files.
    void setSignatureFolder(const QString &root) { signatureRoot_ = root; }

    // The work of the task (its worker thread), on a connection of its own.
    void run(TBackgroundTask &task, const TBatchEvents &events);

    int SentCount() const { return sent_; }
    // Sends left waiting for their signature: an export done, or a signed
    // file the gateway did not answer.
    int WaitingCount() const { return waiting_; }
    int FailedCount() const { return failedCount_; }

    // Why the documents may not go to this gateway now, one line each
    // ("nr 3 (...): złożony ..."); empty when all may.
    static QStringList Refusals(const QSqlDatabase &db, const QList<int> &ids, bool test);

private:
    QString source_;
    TGatewaySettings settings_;
    QList<int> ids_;
    bool test_;
    std::unique_ptr<TCodeAndSendDoc> pipeline_;
    int sent_ = 0;
    int failedCount_ = 0;
    enum class Road { Whole, Export, Import };
    Road road_ = Road::Whole;
    QString file_;
    QString signatureRoot_;
    int waiting_ = 0;
    bool authorized_ = false;
    QHash<int, std::shared_ptr<const TSecret>> authData_;
};
