#include "submission/SendBatch.h"

#include "shell/BackgroundTask.h"
#include "shell/Consts.h"
#include "store/DocumentClaim.h"
#include "store/ThreadConnection.h"
#include "submission/AuthIdentity.h"
#include "submission/CodeAndSendDoc.h"
#include "submission/DocumentSubject.h"
#include "submission/Secret.h"
#include "submission/SendOne.h"

#include <QSqlDatabase>

#include <exception>

TSendBatch::TSendBatch(const QString &sourceConnection, const TGatewaySettings &settings,
                       const QList<int> &ids, bool test)
    : source_(sourceConnection), settings_(settings), ids_(ids), test_(test) {
    // One work folder (and one turn) per database.
    pipeline_ = std::make_unique<TCodeAndSendDoc>(
        settings_, TCodeAndSendDoc::DefaultWorkFolder(QSqlDatabase::database(source_, false).databaseName()));
}

// Defined here because the unique_ptr member needs the complete TDocumentClaim to destroy it, and
// the header only declares that class.
TSendBatch::~TSendBatch() = default;

void TSendBatch::setAuthData(QHash<int, std::shared_ptr<const TSecret>> byCompany) {
    authorized_ = true;
    authData_ = std::move(byCompany);
}

QStringList TSendBatch::Refusals(const QSqlDatabase &db, const QList<int> &ids, bool test) {
    QStringList out;
    for (int id : ids)
        if (const QString why = TSendOne::Refusal(db, id, test); !why.isEmpty())
            out << QStringLiteral("nr ") + TDocumentSubject::Describe(db, id) + QStringLiteral(": ") + why;
    return out;
}

void TSendBatch::run(TBackgroundTask &task, const TBatchEvents &events) {
    // The amounts go as soon as the batch is over, however it ends.
    struct Forget {
        TCodeAndSendDoc &pipeline;
        QHash<int, std::shared_ptr<const TSecret>> &data;
        ~Forget() {
            pipeline.setAuthData(nullptr);
            data.clear();
        }
    } forget{*pipeline_, authData_};
    const TThreadConnection connection(source_);
    const QSqlDatabase db = connection.opened();
    // For the batch's length: the stages are told from the worker thread,
    // a wait for another send says so and ends with a cancel.
    struct Running {
        TCodeAndSendDoc &pipeline;
        QMetaObject::Connection stages;
        ~Running() {
            QObject::disconnect(stages);
            pipeline.setWaiting(nullptr);
        }
    } running{*pipeline_,
              QObject::connect(pipeline_.get(), &TCodeAndSendDoc::stageStarted, [&task, &events](int stage) {
                  if (stage == 0 && events.lines)
                      task.post([f = events.lines] {
                          f({{TLogLine::BoldWarning, QString(14, QLatin1Char(' ')) + Consts::MarkWarn +
                                                         QLatin1Char(' ') + TCodeAndSendDoc::MsgWaiting()}});
                      });
                  else if (events.stage)
                      task.post([f = events.stage, stage] { f(stage); });
              })};
    pipeline_->setWaiting([&task] { return !task.isCancelled(); });
    TDocumentClaim claim(db);
    TSendOne one(db, *pipeline_, settings_, claim);
    if (!signatureRoot_.isEmpty())
        one.setSignatureFolder(signatureRoot_);
    const auto lines = [&task, &events](const QList<TLogLine> &l) {
        if (events.lines)
            task.post([f = events.lines, l] { f(l); });
    };
    const int count = int(ids_.size());
    // A cancel stops the batch between documents, never inside one.
    for (int i = 0; i < count && !task.isCancelled(); ++i) {
        if (events.progress)
            task.post([f = events.progress, i, count, id = ids_[i]] { f(i + 1, count, id); });
        try {
            if (authorized_) {
                const auto data = authData_.value(TAuthIdentity::CompanyOf(db, ids_[i]));
                if (!data) {
                    ++failedCount_;
                    lines(TSendOne::FailedLines(TDocumentSubject::Describe(db, ids_[i]), QString(),
                                                QStringLiteral("Brak danych autoryzujących dla firmy tego "
                                                               "dokumentu; niczego nie wysłano."),
                                                0));
                    continue;
                }
                pipeline_->setAuthData(data);
            }
            const TSendOne::TResult r = road_ == Road::Export   ? one.ExportUnsigned(ids_[i], test_, file_)
                                        : road_ == Road::Import ? one.ImportSigned(ids_[i], test_, file_)
                                                                : one.Send(ids_[i], test_);
            r.sent ? ++sent_ : r.waiting && !r.fileRefused ? ++waiting_ : ++failedCount_;
            lines(r.lines);
        } catch (const std::exception &e) {
            // One document's trouble with the database never ends the batch.
            ++failedCount_;
            lines(TSendOne::FailedLines(TDocumentSubject::Describe(db, ids_[i]), QString(),
                                        QString::fromUtf8(e.what()), 0));
        }
    }
}
