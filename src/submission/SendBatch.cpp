#include "submission/SendBatch.h"

#include "common/Error.h"
#include "documents/XmlUnLoaderDBToDOM.h"
#include "shell/BackgroundTask.h"
#include "shell/Consts.h"
#include "store/DocumentClaim.h"
#include "store/ThreadConnection.h"
#include "submission/CodeAndSendDoc.h"
#include "submission/SubmissionStore.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryFile>

#include <exception>

namespace {
const QString kBlanks14 = QString(14, QLatin1Char(' '));
const QString kBlanks24 = QString(24, QLatin1Char(' '));

QString tail(int id, const QString &reference) {
    return QStringLiteral(" - ") + QStringLiteral("Dokument: ") + QString::number(id) +
           QStringLiteral(" - ") + QStringLiteral("Numer Referencyjny: ") + QLatin1Char('[') + reference +
           QLatin1Char(']');
}
} // namespace

TSendBatch::TSendBatch(const QString &sourceConnection, const TGatewaySettings &settings,
                       const QList<int> &ids, bool test, std::function<bool(const QString &)> confirmTestSend)
    : source_(sourceConnection), settings_(settings), ids_(ids), test_(test),
      confirm_(std::move(confirmTestSend)) {
    pipeline_ = std::make_unique<TCodeAndSendDoc>(settings_, QString(), [this](const QString &text) {
        if (!confirm_)
            return true;
        const auto question = [this, text] { return confirm_(text); };
        return task_ ? task_->ask(question) : question();
    });
}

TSendBatch::~TSendBatch() = default;

QList<TLogLine> TSendBatch::SentLines(int id, const QString &reference) {
    return {
        {TLogLine::BoldOK, kBlanks14 + Consts::MarkOK + QStringLiteral(" Wysłano ") + tail(id, reference)}};
}

QList<TLogLine> TSendBatch::FailedLines(int id, const QString &message) {
    // The failed document keeps no reference number, whatever the gateway gave.
    return {{TLogLine::BoldError, kBlanks14 + Consts::MarkErr +
                                      QStringLiteral(" Błąd przesłania dokumentu: ") + tail(id, QString())},
            {TLogLine::Plain, kBlanks24 + message}};
}

TLogLine TSendBatch::HasReferenceLine(int id) {
    return {TLogLine::BoldError, kBlanks14 + Consts::MarkErr + QStringLiteral(" Dokument nr: ") +
                                     QString::number(id) +
                                     QStringLiteral(" posiada już numer referencyjny ")};
}

static TLogLine ClaimedElsewhereLine(int id) {
    return {TLogLine::BoldError, kBlanks14 + Consts::MarkErr + QStringLiteral(" Dokument nr: ") +
                                     QString::number(id) +
                                     QStringLiteral(" jest właśnie wysyłany z innego stanowiska ")};
}

TLogLine TSendBatch::ExportErrorLine(int id) {
    return {TLogLine::BoldError, kBlanks14 + Consts::MarkErr + QStringLiteral(" Dokument nr: ") +
                                     QString::number(id) +
                                     QStringLiteral(" błąd exportu danych/tworzenia pliku JPK !!! ")};
}

void TSendBatch::run(TBackgroundTask &task, const TBatchEvents &events) {
    const TThreadConnection connection(source_);
    const QSqlDatabase db = connection.opened();
    // For the batch's length: the test-send question goes through the task,
    // the stages are told from the worker thread, the claims are held.
    struct Running {
        TSendBatch &batch;
        QMetaObject::Connection stages;
        ~Running() {
            QObject::disconnect(stages);
            batch.claim_.reset(); // whatever is still held goes back
            batch.task_ = nullptr;
        }
    } running{*this,
              QObject::connect(pipeline_.get(), &TCodeAndSendDoc::stageStarted, [&task, &events](int stage) {
                  if (events.stage)
                      task.post([f = events.stage, stage] { f(stage); });
              })};
    task_ = &task;
    claim_ = std::make_unique<TDocumentClaim>(db);
    const auto lines = [&task, &events](const QList<TLogLine> &l) {
        if (events.lines)
            task.post([f = events.lines, l] { f(l); });
    };
    pipeline_->startTransaction();
    const int count = int(ids_.size());
    // A cancel stops the batch between documents, never inside one.
    for (int i = 0; i < count && !task.isCancelled(); ++i) {
        if (events.progress)
            task.post([f = events.progress, i, count, id = ids_[i]] { f(i + 1, count, id); });
        try {
            lines(SendOneDocument(db, ids_[i]));
        } catch (const std::exception &e) {
            // One document's trouble with the database never ends the batch.
            ++failedCount_;
            lines(FailedLines(ids_[i], QString::fromUtf8(e.what())));
        }
        claim_->release(ids_[i]);
    }
    pipeline_->stopTransaction();
}

// The one place where a batch takes its documents: no other batch (another
// workstation's) may send a document this one has taken.
bool TSendBatch::ClaimDocument(QSqlDatabase db, int id, QList<TLogLine> &lines) {
    const TSubmissionStore::Document doc = TSubmissionStore(db).Load(id);
    if (doc.found && !doc.reference.isEmpty()) {
        lines << HasReferenceLine(id);
        return false;
    }
    // The claim is taken in the database, so a batch of another workstation
    // started at the same moment finds the document taken.
    if (claim_ && !claim_->claim(id)) {
        if (!claim_->error().isEmpty())
            throw TError(claim_->error());
        if (TSubmissionStore(db).Load(id).reference.isEmpty())
            lines << ClaimedElsewhereLine(id);
        else
            lines << HasReferenceLine(id);
        return false;
    }
    return true;
}

QString TSendBatch::GetTempXmlFileName() const {
    if (pipeline_->WorkFolder().isEmpty())
        return QString();
    QTemporaryFile file(pipeline_->WorkFolder() + QStringLiteral("tempXXXXXX.xml"));
    file.setAutoRemove(false);
    if (!file.open())
        return QString();
    return file.fileName();
}

QList<TLogLine> TSendBatch::SendOneDocument(QSqlDatabase db, int id) {
    QList<TLogLine> out;
    if (!ClaimDocument(db, id, out)) {
        ++failedCount_;
        return out;
    }
    const QString sSendedFile = GetTempXmlFileName();
    QString reason;
    int rows = 0;
    if (!sSendedFile.isEmpty()) {
        try {
            TXmlUnLoaderDBToDOM unloader(id, db);
            rows = unloader.SaveDocToXML(id, sSendedFile);
            reason = unloader.errorText();
        } catch (const std::exception &e) {
            rows = 0;
            reason = QString::fromUtf8(e.what());
        }
    } else {
        reason = QStringLiteral("Nie można utworzyć pliku tymczasowego w folderze roboczym.");
    }
    if (rows <= 0) {
        if (!sSendedFile.isEmpty())
            QFile::remove(sSendedFile);
        out << ExportErrorLine(id);
        if (!reason.isEmpty())
            out << TLogLine{TLogLine::Plain, kBlanks24 + reason};
        ++failedCount_;
        return out;
    }

    QString message;
    const bool sent = pipeline_->sendJPK(sSendedFile, message, test_);
    const QString fReferenceNumber = pipeline_->GetReferenceNumber();
    QFile::remove(sSendedFile);
    if (!sent) {
        ++failedCount_;
        // A declined test send has no stage message of its own.
        return FailedLines(id,
                           message.isEmpty() ? QStringLiteral("Wysyłka nie została potwierdzona.") : message);
    }
    out << SentLines(id, fReferenceNumber);
    try {
        TSubmissionStore(db).SaveSent(id, fReferenceNumber, QDateTime::currentDateTime(), test_);
        ++sent_;
    } catch (const std::exception &e) {
        // Sent, but not recorded: the number must not be lost.
        ++failedCount_;
        out << TLogLine{TLogLine::BoldError, kBlanks14 + Consts::MarkErr +
                                                 QStringLiteral(" Nie zapisano numeru referencyjnego w bazie "
                                                                "danych") +
                                                 tail(id, fReferenceNumber)}
            << TLogLine{TLogLine::Plain, kBlanks24 + QString::fromUtf8(e.what())};
    }
    return out;
}
