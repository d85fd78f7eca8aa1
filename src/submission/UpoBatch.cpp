/*
 * Walks a list of documents on a worker task and reports each one's UPO outcome through callbacks
 * posted with task.post. For each document the send journal gives the attempt, and the outcome is
 * then a missing reference number, the kept receipt, or the result of a TUpoCheck that asks the
 * gateway. The three paths end in the same callbacks, so the receiver need not know which was
 * taken.
 */
#include "submission/UpoBatch.h"

#include "shell/BackgroundTask.h"
#include "store/ThreadConnection.h"
#include "submission/DocumentSubject.h"
#include "submission/GetUPO.h"
#include "submission/SendJournal.h"
#include "submission/SubmissionStore.h"

TUpoBatch::TUpoBatch(const QString &sourceConnection, const TGatewaySettings &settings,
                     const QList<TItem> &items, bool useStored)
    : source_(sourceConnection), settings_(settings), items_(items), useStored_(useStored) {}

void TUpoBatch::run(TBackgroundTask &task, const TBatchEvents &events) {
    const TThreadConnection connection(source_);
    const QSqlDatabase db = connection.opened();
    // The posted closure holds copies of the callbacks and the results, so it does not depend on
    // loop variables that have moved on by the time it runs.
    const auto tell = [&task, &events](int id, const QList<TLogLine> &lines, const QString &code,
                                       const QString &text, bool test) {
        task.post([events, id, lines, code, text, test] {
            if (events.lines)
                events.lines(lines);
            if (events.checked)
                events.checked(id, code, text, test);
        });
    };
    const int count = int(items_.size());
    for (int i = 0; i < count && !task.isCancelled(); ++i) {
        const TItem &item = items_[i];
        if (events.progress)
            task.post([f = events.progress, i, count, id = item.id] { f(i + 1, count, id); });
        // The production filing first; a document sent only to the test
        // gateway has its test receipt.
        TSendJournal journal(db);
        TSendJournal::TAttempt a = journal.latestWithReference(item.id, false);
        if (!a.found())
            a = journal.latestWithReference(item.id, true);
        const QString subject = TDocumentSubject::Describe(db, item.id);
        if (!a.found()) {
            tell(item.id, TUpoCheck::LogLines(QString(), TGetUPO::MsgNoReference(), subject, QString()),
                 QString(), TGetUPO::MsgNoReference(), false);
            continue;
        }
        if (useStored_ && a.state == TSendJournal::State::Filed && !a.upo.isEmpty()) {
            const QString code = QStringLiteral("200");
            tell(item.id, TUpoCheck::LogLines(code, QString(), subject, a.reference), code,
                 QString::fromUtf8(a.upo), a.test);
            continue;
        }
        TUpoCheck check(db, settings_);
        const QString text = check.CheckAttempt(a.id);
        // After a 407 the check ends on the original's attempt, so the test flag is read from
        // check.Attempt() and not from a. Without a receipt the code goes out empty and the
        // explanation takes the place of the UPO.
        tell(item.id, check.Lines(), check.Receipt() ? check.Code() : QString(),
             check.Receipt() ? QString::fromUtf8(check.Upo()) : text, journal.load(check.Attempt()).test);
    }
}
