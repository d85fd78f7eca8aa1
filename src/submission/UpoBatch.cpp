#include "submission/UpoBatch.h"

#include "shell/BackgroundTask.h"
#include "store/ThreadConnection.h"
#include "submission/SubmissionStore.h"

TUpoBatch::TUpoBatch(const QString &sourceConnection, const TGatewaySettings &settings,
                     const QList<TItem> &items, bool useStored)
    : source_(sourceConnection), settings_(settings), items_(items), useStored_(useStored) {}

void TUpoBatch::run(TBackgroundTask &task, const TBatchEvents &events) {
    const TThreadConnection connection(source_);
    const QSqlDatabase db = connection.opened();
    const auto tell = [&task, &events](int id, const QList<TLogLine> &lines, const QString &code,
                                       const QString &text) {
        task.post([events, id, lines, code, text] {
            if (events.lines)
                events.lines(lines);
            if (events.checked)
                events.checked(id, code, text);
        });
    };
    const int count = int(items_.size());
    for (int i = 0; i < count && !task.isCancelled(); ++i) {
        const TItem &item = items_[i];
        if (events.progress)
            task.post([f = events.progress, i, count, id = item.id] { f(i + 1, count, id); });
        if (useStored_ && !item.reference.isEmpty()) {
            const QByteArray kept = TSubmissionStore(db).LoadUpo(item.id, item.reference);
            if (!kept.isEmpty()) {
                const QString code = QStringLiteral("200");
                tell(item.id, TUpoCheck::LogLines(code, QString(), item.id, item.reference), code,
                     QString::fromUtf8(kept));
                continue;
            }
        }
        TUpoCheck check(db, settings_);
        const QString text = check.CheckUpo(item.id, item.reference, item.test);
        tell(item.id, check.Lines(), check.Code(), text);
    }
}
