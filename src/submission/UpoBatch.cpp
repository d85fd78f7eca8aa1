/*
 * Goes through the items in order and reports each with log lines and one checked() signal. The
 * answer comes from the kept UPO when that is allowed and there is one, otherwise from a new
 * TUpoCheck, which asks the gateway and stores the outcome. Exceptions are not caught here: they
 * leave work() and end the loop.
 */
#include "submission/UpoBatch.h"

#include "submission/SubmissionStore.h"

TUpoBatch::TUpoBatch(const QString &sourceConnection, const TGatewaySettings &settings,
                     const QList<TItem> &items, bool useStored, QObject *parent)
    : TBatchJob(sourceConnection, parent), settings_(settings), items_(items), useStored_(useStored) {}

void TUpoBatch::work(QSqlDatabase db) {
    const int count = int(items_.size());
    for (int i = 0; i < count && !stopRequested(); ++i) {
        const TItem &item = items_[i];
        emit progress(i + 1, count, item.id);
        if (useStored_ && !item.reference.isEmpty()) {
            const QByteArray kept = TSubmissionStore(db).LoadUpo(item.id, item.reference);
            // An empty copy counts as none. This branch writes nothing to the database, so the
            // stored status code stays as it was.
            if (!kept.isEmpty()) {
                const QString code = QStringLiteral("200");
                emit lines(TUpoCheck::LogLines(code, QString(), item.id, item.reference));
                emit checked(item.id, code, QString::fromUtf8(kept));
                continue;
            }
        }
        TUpoCheck check(db, settings_);
        const QString text = check.CheckUpo(item.id, item.reference, item.test);
        emit lines(check.Lines());
        emit checked(item.id, check.Code(), text);
    }
}
