#pragma once

#include "submission/BatchEvents.h"
#include "submission/GatewaySettings.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>

class TBackgroundTask;
class TCodeAndSendDoc;
class TDocumentClaim;

// Sends the marked documents of the send view, in the order given, through
// one pipeline for the whole batch. For each document: its row is read
// again (a document that has a reference number by now is refused), it is
// rebuilt into a temporary file of the pipeline's work folder, sent, and
// the file removed; the reference number, the time and the test flag are
// stored only when all five stages succeeded. Every document gets its own
// log lines, and a failing one never stops the batch; a cancel of the task
// stops it after the document in hand.
class TSendBatch {
public:
    // sourceConnection: the connection whose settings the batch's own
    // connection copies. confirmTestSend: the test-send question, asked on
    // the task's thread (null: yes).
    TSendBatch(const QString &sourceConnection, const TGatewaySettings &settings, const QList<int> &ids,
               bool test, std::function<bool(const QString &)> confirmTestSend = nullptr);
    ~TSendBatch();
    TSendBatch(const TSendBatch &) = delete;
    TSendBatch &operator=(const TSendBatch &) = delete;

    // The batch's pipeline; a window may let it choose the certificate on
    // its own thread before the batch starts.
    TCodeAndSendDoc &Pipeline() { return *pipeline_; }

    // The work of the task (its worker thread), on a connection of its own.
    void run(TBackgroundTask &task, const TBatchEvents &events);

    int SentCount() const { return sent_; }
    int FailedCount() const { return failedCount_; }

    // The lines of one document's outcome.
    static QList<TLogLine> SentLines(int id, const QString &reference);
    static QList<TLogLine> FailedLines(int id, const QString &message);
    static TLogLine HasReferenceLine(int id);
    static TLogLine ExportErrorLine(int id);

private:
    QList<TLogLine> SendOneDocument(QSqlDatabase db, int id);
    // Takes the document for this batch before it is sent.
    bool ClaimDocument(QSqlDatabase db, int id, QList<TLogLine> &lines);
    QString GetTempXmlFileName() const;

    QString source_;
    TGatewaySettings settings_;
    QList<int> ids_;
    bool test_;
    std::function<bool(const QString &)> confirm_;
    std::unique_ptr<TCodeAndSendDoc> pipeline_;
    // The task running the batch: the test-send question goes through it.
    TBackgroundTask *task_ = nullptr;
    // The documents this batch holds in the database while it sends them.
    std::unique_ptr<TDocumentClaim> claim_;
    int sent_ = 0;
    int failedCount_ = 0;
};
