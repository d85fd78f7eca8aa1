#pragma once

#include "submission/BatchJob.h"
#include "submission/GatewaySettings.h"

#include <QList>
#include <QString>

#include <memory>

class TCodeAndSendDoc;
class TDocumentClaim;

// Sends the marked documents of the send view, in the order given, through
// one pipeline for the whole batch. For each document: its row is read
// again (a document that has a reference number by now is refused), it is
// rebuilt into a temporary file of the pipeline's work folder, sent, and
// the file removed; the reference number, the time and the test flag are
// stored only when all five stages succeeded. Every document gets its own
// log lines, and a failing one never stops the batch.
class TSendBatch : public TBatchJob {
    Q_OBJECT
public:
    // confirmTestSend: the test-send question, asked on the user-interface
    // thread (null: yes).
    TSendBatch(const QString &sourceConnection, const TGatewaySettings &settings, const QList<int> &ids,
               bool test, std::function<bool(const QString &)> confirmTestSend = nullptr,
               QObject *parent = nullptr);
    ~TSendBatch() override;

    // The batch's pipeline; a window may let it choose the certificate
    // before the batch moves to its thread.
    TCodeAndSendDoc &Pipeline() { return *pipeline_; }

    int SentCount() const { return sent_; }
    int FailedCount() const { return failedCount_; }

    // The lines of one document's outcome.
    static QList<TLogLine> SentLines(int id, const QString &reference);
    static QList<TLogLine> FailedLines(int id, const QString &message);
    static TLogLine HasReferenceLine(int id);
    static TLogLine ExportErrorLine(int id);

signals:
    // The pipeline began a stage (1..5) of the document in hand.
    void stageStarted(int stage);

protected:
    void work(QSqlDatabase db) override;

private:
    QList<TLogLine> SendOneDocument(QSqlDatabase db, int id);
    // Takes the document for this batch before it is sent.
    bool ClaimDocument(QSqlDatabase db, int id, QList<TLogLine> &lines);
    QString GetTempXmlFileName() const;

    TGatewaySettings settings_;
    QList<int> ids_;
    bool test_;
    std::function<bool(const QString &)> confirm_;
    TCodeAndSendDoc *pipeline_;
    // The documents this batch holds in the database while it sends them.
    std::unique_ptr<TDocumentClaim> claim_;
    int sent_ = 0;
    int failedCount_ = 0;
};
