/*
 * Merges one group and stores the result as a document, switching between a worker pass and
 * questions on the GUI thread. start() runs the checks, checked() reports them or asks what is
 * open, with settleV7() as the branch for rebuilt declarations, and both branches meet in
 * joinThenStore(), which does the second pass. stored() reports the result and, after a countdown,
 * removeGroup() announces that the group may go. Results travel back in Checked and Joined, filled
 * by the worker and read once its pass is over. Every way out leads through finish(), which
 * releases the job and calls the caller back.
 */
#include "merge_ui/MergeRunner.h"

#include "documents/DocumentQueries.h"
#include "documents/DuplicateDeclined.h"
#include "merge_ui/DeclarationDialog.h"
#include "merge_ui/HeaderChoices.h"
#include "merge_ui/MergeStore.h"
#include "merge_ui/NameCityParam.h"
#include "shell/BackgroundTask.h"
#include "shell/Consts.h"
#include "uikit/Dialogs.h"
#include "uikit/RitchEditMessages.h"
#include "uikit/WorkProgress.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSqlDatabase>

#include <exception>
#include <optional>

namespace {
// The line ClsWriteOK(TWorkProgress::WorkingText) leaves in the log.
const QString WorkingLine = Consts::MarkOK + QLatin1Char(' ') + TWorkProgress::WorkingText;

// Indents log lines so that continuation lines stand under the text of the first.
QString blanks(int n) {
    return QString(n, QLatin1Char(' '));
}
} // namespace

// What the checks found: the verdicts and what the questions offer.
struct TMergeRunner::Checked {
    // When false, only the report is filled; the remaining fields keep their defaults.
    bool valid = false;
    QStringList report;
    bool headersOk = false;
    QStringList messages;
    // These and the two lists are filled only for several files with good headers that do not take
    // the V7 route.
    bool askCity = false;
    bool askName = false;
    bool skipOptional = false;
    QStringList cities;
    QStringList names;
    bool v7 = false; // a form whose declaration the merge rebuilds
    QList<TMergeJob::HeaderChoice> v7Choices;
    QStringList files;
};

// What the join and the store did.
struct TMergeRunner::Joined {
    // False also when the join threw, as it is set from the join's return value.
    bool joined = false;
    QStringList messages;
    QString joinFile;
    // Set after store() has returned without throwing. If it stays false after a good join,
    // declined or storeError tells why.
    bool stored = false;
    int id = 0;
    QString storeError;
    // 0 means the user declined nothing.
    int declined = 0; // the document the user chose not to store again
    std::shared_ptr<QString> warning = std::make_shared<QString>();
};

TMergeRunner::TMergeRunner(TRitchEditMessages *log, TWorkProgress *progress, TBackgroundTask *task,
                           QWidget *owner)
    : QObject(owner), log_(log), progress_(progress), task_(task), owner_(owner) {
    // Ten ticks a second keep the progress bar moving evenly, although the text changes once a
    // second.
    pause_.setInterval(100);
    connect(&pause_, &QTimer::timeout, this, &TMergeRunner::tick);
}

TMergeRunner::~TMergeRunner() = default;

void TMergeRunner::setPaths(const QString &pathXSD, const QString &pathXSL, const QString &pathTMP) {
    sPathXSD = pathXSD;
    sPathXSL = pathXSL;
    sPathTMP = pathTMP;
}

// The run needs setPaths() beforehand, since the job takes its paths here. As long as done_ is
// held the run counts as going on; finish() gives it up.
void TMergeRunner::start(const QStringList &files, std::function<void()> done) {
    done_ = std::move(done);
    stopping_ = false;
    fileCount_ = int(files.size());
    job_ = std::make_shared<TMergeJob>(files, sPathXSD, sPathTMP);
    TBackgroundTask *task = task_;
    job_->setProgress([task](const QString &what, qint64 d, qint64 t) { task->report(what, d, t); });
    progress_->begin(QStringLiteral("Scalanie: sprawdzanie plików"), true);

    // 2./3. Every file against its schema, then the headers; what the
    // questions will offer is read here too.
    auto c = std::make_shared<Checked>();
    c->files = files;
    // The worker holds its own reference, so the job outlives a reset of job_ for as long as the
    // pass needs it.
    std::shared_ptr<TMergeJob> job = job_;
    const bool several = files.size() > 1;
    task_->start(
        [job, c, several] {
            // Each check that fails returns at once and leaves the later fields at their defaults,
            // which checked() tests in the same order.
            c->valid = job->validate(c->report);
            if (!c->valid)
                return;
            c->headersOk = job->checkHeaders(c->messages);
            // Stands before the test for several files, so a single V7 file also gets its header
            // choices and declaration pane.
            if (c->headersOk && job->rebuildsDeclaration()) {
                c->v7 = true;
                c->v7Choices = job->headerChoices();
                job->declaration(); // rebuilt here, settled in the pane
                return;
            }
            if (!c->headersOk || !several)
                return;
            // Read while still on the worker, so that the dialogs can open at once with their
            // lists ready.
            c->askCity = job->headers().GetRequiredCity();
            c->askName = job->headers().GetRequiredFullName();
            c->skipOptional = job->headers().GetSkipOptionalHeaderAtributes();
            if (c->askCity)
                c->cities = job->cityChoices();
            if (c->askName)
                c->names = job->nameChoices();
        },
        [this, c] { checked(*c); });
}

// Cancel and error are tested before the verdicts: a pass that broke off leaves valid false, which
// would otherwise be reported as faulty files.
void TMergeRunner::checked(const Checked &c) {
    if (task_->wasCancelled())
        return finish();
    if (!task_->error().isEmpty()) {
        log_->ClsWriteErr(task_->error());
        return finish();
    }
    if (!c.valid) {
        log_->ClsWriteErr(QStringLiteral(" Scalenie nie może być wykonane"));
        log_->WriteMessageBox(blanks(58) + QStringLiteral("Wybrana grupa zawiera błędne pliki JPK"), false);
        log_->WriteMessageBox(c.report, false);
        return finish();
    }
    if (!c.headersOk) {
        log_->ClearAndShowMessageWindow();
        log_->WriteMessageBox(c.messages, true);
        return finish();
    }
    // Catches a stop() that came after the worker had finished, when the task no longer counts as
    // cancelled.
    if (stopping_)
        return finish();

    if (c.v7)
        return settleV7(c);
    // 4./5. One file asks first; several files may need a city and a name.
    progress_->setCancellable(false);
    // Both stay empty when there is nothing to ask, and the join gets them like that.
    QString city, fullName;
    if (fileCount_ == 1) {
        if (!GetDecision(QStringLiteral("„Scalasz” pojedynczy plik JPK.") + Consts::CRLF +
                             QStringLiteral("Czy chcesz go przekazać do Wysyłki?"),
                         owner_))
            return finish();
    } else {
        if (c.askCity &&
            !TNameCityParam::Choose(owner_, QStringLiteral("Wybierz nazwę miejscowości"), c.cities, &city))
            return finish();
        if (c.askName && !TNameCityParam::Choose(owner_, QStringLiteral("Wybierz pełną nazwę podmiotu"),
                                                 c.names, &fullName))
            return finish();
    }
    // The dialogs above wait for the user, and stop() may have been called meanwhile.
    if (stopping_)
        return finish();
    joinAndStore(city, fullName, fileCount_ > 1 && c.skipOptional);
}

// The plain route: wraps join() with the user's answers, copied because the call happens later on
// the worker.
void TMergeRunner::joinAndStore(const QString &city, const QString &fullName, bool skipOptional) {
    joinThenStore([city, fullName, skipOptional](TMergeJob &job, QStringList &messages) {
        return job.join(city, fullName, skipOptional, messages);
    });
}

// The second pass, shared by both routes, which differ only in the join passed in. That function
// runs on the worker, so it must not touch widgets; it returns false and fills the messages when
// it fails.
void TMergeRunner::joinThenStore(std::function<bool(TMergeJob &, QStringList &)> join) {
    log_->ClsWriteOK(TWorkProgress::WorkingText);
    progress_->begin(QStringLiteral("Scalanie"), true);

    // 6./7. The join into a new work file, then the store, which the
    // database keeps from then on. Once the store begins it runs to its end.
    auto j = std::make_shared<Joined>();
    std::shared_ptr<TMergeJob> job = job_;
    TBackgroundTask *task = task_;
    TWorkProgress *progress = progress_;
    // A store set from outside wins; otherwise one is made that can leave its warning in the same
    // Joined that stored() reads.
    StoreDoc store = storeDoc_
                         ? storeDoc_
                         : TMergeStore::make(connectionName_, sPathXSD, sPathXSL, task_, owner_, j->warning);
    task_->start(
        [job, j, task, progress, store, join = std::move(join)] {
            j->joined = join(*job, j->messages);
            // Taken before the result is tested, so the path is known after a failed join too.
            j->joinFile = job->joinFile();
            if (!j->joined)
                return;
            // The last point where the merge can be given up. The finished work file is deleted,
            // and the exception ends the pass before anything reaches the database.
            if (task->isCancelled()) {
                QFile::remove(j->joinFile);
                throw TTaskCancelled{};
            }
            task->post([progress] { progress->setCancellable(false); });
            // The store runs to its end whatever comes meanwhile.
            job->setProgress([task](const QString &what, qint64 d, qint64 t) { task->progress(what, d, t); });
            // Exceptions from the store are kept as data, so stored() can tell a declined
            // duplicate from a failure and word each differently.
            try {
                j->id = job->store(store);
                j->stored = true;
            } catch (const TDuplicateDeclined &e) {
                j->declined = e.existingId();
            } catch (const std::exception &e) {
                j->storeError = QString::fromUtf8(e.what());
            }
        },
        [this, j] { stored(*j); });
}

// The tests run from the earliest failure to success: cancelled, join failed, duplicate declined,
// store failed. Only the last branch lets the group go; the others end with it still on the list.
void TMergeRunner::stored(const Joined &j) {
    sJoinFile = j.joinFile;
    if (task_->wasCancelled())
        return finish();
    // Covers both a pass that threw and a join that returned false. The task's error, if there is
    // one, goes above the join's messages.
    if (!task_->error().isEmpty() || !j.joined) {
        QStringList lines = j.messages;
        if (!task_->error().isEmpty())
            lines.prepend(task_->error());
        log_->WriteMessageBox(lines, true);
        log_->WriteMessageBoldError(blanks(53) + Consts::MarkErr +
                                        QStringLiteral(" Scalenie nie może być wykonane.") + Consts::CRLF +
                                        QStringLiteral("Błąd przy zapisywaniu pliku"),
                                    true);
        return finish();
    }
    if (j.declined > 0) {
        // The user's own answer: nothing failed, nothing is stored.
        log_->RemoveLine(WorkingLine);
        log_->WriteMessageBox(
            QStringList{QStringLiteral("Dokumentu nie zapisano ponownie: ta sama treść jest już "
                                       "w bazie danych (dokument nr %1).")
                            .arg(j.declined),
                        QStringLiteral("Grupa zostaje na liście.")},
            false);
        return finish();
    }
    if (!j.stored) {
        log_->WriteMessageBoldError(
            blanks(53) + Consts::MarkErr +
                QStringLiteral(" Zapisanie dokumentu w bazie danych nie powiodło się."),
            false);
        log_->WriteMessageBox(QStringList{j.storeError}, false);
        // After stop() the error stays in the log alone, without a dialog.
        if (!stopping_)
            GetMessage(j.storeError, owner_);
        return finish();
    }
    // Reached only with a stored document, so an earlier number survives a failed or declined
    // merge.
    lastDocumentId_ = j.id;
    log_->RemoveLine(WorkingLine);
    log_->WriteMessageBoldOK(
        blanks(53) + Consts::MarkOK + QStringLiteral(" Plik został przekazany do wysłania"), false);
    // What was stored, so the user knows which document to look for in the
    // send view.
    for (const QString &line : storedDocumentLines(j.id))
        log_->WriteMessageBox(blanks(63) + line, false);
    log_->WriteMessageBox(blanks(63) + QStringLiteral(" Grupa zostanie usunięta z listy."), false);
    if (!j.warning->isEmpty()) // stored, but the work file stayed behind
        log_->WriteMessageBox(QStringList{*j.warning}, false);
    // With no pause set, or after stop(), the group goes at once. The question about sending is
    // asked only if the run was not stopped.
    if (stopping_ || removalPauseMs_ <= 0)
        return removeGroup(!stopping_);
    // The pause: the user reads the lines, the window stays live; Enter or
    // Esc ends it at once.
    pauseClock_.start();
    // Installed on the application so that the keys work whichever widget has the focus.
    qApp->installEventFilter(this);
    // Called by hand so the countdown shows at once; the timer's first tick comes 100 ms later.
    tick();
    pause_.start();
}

// Returning true swallows the key, so Enter does not also press the focused button. Other keys
// pass through as usual.
bool TMergeRunner::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress && pause_.isActive()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            skipPause();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Does nothing outside the pause. The timer is stopped before removeGroup(), because its question
// may stay open and further ticks would remove the group a second time.
void TMergeRunner::skipPause() {
    if (!pause_.isActive())
        return;
    stopPause();
    removeGroup(true);
}

// May be called when no pause is running; finish() relies on that.
void TMergeRunner::stopPause() {
    pause_.stop();
    qApp->removeEventFilter(this);
}

// A JPK_V7 group: the header's choices and the declaration pane, then the
// join into a work file and the store, as for JPK_VAT.
void TMergeRunner::settleV7(const Checked &c) {
    progress_->setCancellable(false);
    QMap<QString, QString> choices;
    // Declining here or in the pane ends the run before the join, so nothing is written and the
    // group stays.
    if (!THeaderChoices::ask(owner_, c.v7Choices, &choices))
        return finish();
    std::shared_ptr<TMergeJob> job = job_;
    // Serves as the dialog's starting answer and, through the pointer, receives the user's.
    bool write = job->anyDeclaration();
    if (!TDeclarationDialog::Settle(
            owner_, job->declaration(), write, [job, choices](bool w) { return job->checkHead(choices, w); },
            [job](bool w) { return job->declarationNotes(w); }, &write))
        return finish();
    if (stopping_)
        return finish();
    joinV7(choices, write);
}

// The V7 counterpart of joinAndStore(), with the choices copied for the worker in the same way.
void TMergeRunner::joinV7(const QMap<QString, QString> &choices, bool writeDeclaration) {
    joinThenStore([choices, writeDeclaration](TMergeJob &job, QStringList &messages) {
        return job.joinV7(choices, writeDeclaration, messages);
    });
}

void TMergeRunner::tick() {
    // Measured from the clock and not by counting ticks, so late ticks do not lengthen the pause.
    const qint64 left = removalPauseMs_ - pauseClock_.elapsed();
    if (left <= 0) {
        stopPause();
        return removeGroup(true);
    }
    // Rounds up to whole seconds: 2001 ms left shows 3, 1 ms shows 1, so 0 does not appear while
    // time remains.
    progress_->report(
        QStringLiteral("Grupa zostanie usunięta za %1 s (Enter lub Esc: od razu)").arg((left + 999) / 1000),
        pauseClock_.elapsed(), removalPauseMs_);
}

// 8. The group goes; the user may go on to sending.
void TMergeRunner::removeGroup(bool ask) {
    // Comes before the question, so the group leaves the list whatever the answer.
    emit groupStored();
    if (ask) {
        progress_->report(QStringLiteral("Scalenie wykonano pomyślnie"), 1, 1);
        if (GetDecision(QStringLiteral("Scalenie wykonano pomyślnie.") + Consts::CRLF +
                            QStringLiteral("Czy chcesz przejść do Wysyłki?"),
                        owner_))
            emit sendViewRequested();
    }
    finish();
}

// Works in each phase: cancel() reaches a running pass, the flag is seen after an open dialog, and
// the pause is cut short.
void TMergeRunner::stop() {
    stopping_ = true;
    task_->cancel();
    // In the pause the document is already stored, so the group must still go, only without the
    // question.
    if (pause_.isActive()) {
        stopPause();
        removeGroup(false);
    }
}

// Adds detail to the log and must not disturb a finished merge, so a missing or closed connection
// or an unknown document gives an empty list.
QStringList TMergeRunner::storedDocumentLines(int id) const {
    if (connectionName_.isEmpty() || !QSqlDatabase::contains(connectionName_))
        return {};
    // The false keeps Qt from opening the connection here; a closed one is left closed.
    const QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    if (!db.isOpen())
        return {};
    TDocumentQueries queries(db);
    const std::optional<TDocumentEntry> doc = queries.document(id);
    if (!doc)
        return {};
    const auto day = [](const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); };
    // Short lines: the log does not wrap and the window may be small.
    QStringList lines{QStringLiteral(" Zapisano dokument nr %1:").arg(id), QLatin1Char(' ') + doc->company,
                      QStringLiteral(" NIP %1, okres %2 – %3").arg(doc->nip, day(doc->from), day(doc->to))};
    const int sale = queries.rowCount(QStringLiteral("JPK_SPRZEDAZWIERSZE"), id);
    const int purchase = queries.rowCount(QStringLiteral("JPK_ZAKUPWIERSZE"), id);
    // A negative count leaves the whole line out, even if the other count is known.
    if (sale >= 0 && purchase >= 0)
        lines << QStringLiteral(" Wiersze sprzedaży: %1, zakupu: %2").arg(sale).arg(purchase);
    return lines;
}

// 9.
void TMergeRunner::finish() {
    // Also runs after stored() has removed the line itself, and covers the exits that did not.
    log_->RemoveLine(WorkingLine); // whatever ended the work, it is no longer in hand
    stopPause();
    job_.reset();
    // Moved out and cleared before the call, so the caller may start the next merge from inside it
    // without losing the new callback.
    std::function<void()> done = std::move(done_);
    done_ = nullptr;
    if (done)
        done();
}
