/*
 * Merges a whole list of groups in two background passes with one round of questions between them.
 * start() makes an Entry per group and has the worker check them, checked() turns the verdicts
 * into outcomes and settles the open choices through settle(), joinAll() joins and stores what is
 * left, and joined() writes the summary. The entries are the shared state: the worker fills them
 * during a pass, and the GUI side reads and changes them between passes. An outcome still Pending
 * marks a group as due for joining, so checked() must have dealt with the others before joinAll()
 * runs. The early exits and the normal end all meet in finish().
 */
#include "merge_ui/MergeAllRunner.h"

#include "documents/DuplicateDeclined.h"
#include "merge_ui/DeclarationDialog.h"
#include "merge_ui/HeaderChoices.h"
#include "merge_ui/MergeStore.h"
#include "merge_ui/NameCityParam.h"
#include "shell/BackgroundTask.h"
#include "shell/Consts.h"
#include "shell/PolishPlural.h"
#include "uikit/Dialogs.h"
#include "uikit/RitchEditMessages.h"
#include "uikit/WorkProgress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <exception>

namespace {
// The files a schema report names as failing.
QStringList failingFiles(const QStringList &report) {
    // The line has to match from end to end; Plik: "a.xml" gives a.xml.
    static const QRegularExpression file(QStringLiteral("^Plik: \"(.*)\"$"));
    QStringList names;
    // Starts at 1 because each file line is judged by the line before it: if that one holds the OK
    // mark, the file passed and is left out.
    for (int i = 1; i < report.size(); ++i) {
        const QRegularExpressionMatch m = file.match(report[i]);
        if (m.hasMatch() && !report[i - 1].contains(Consts::MarkOK))
            names << m.captured(1);
    }
    return names;
}
} // namespace

// One group's state for the whole run. The job is kept from the checks to the join, as it holds
// the rebuilt declaration and the headers, and is dropped once the group's outcome is settled.
struct TMergeAllRunner::Entry {
    // Pending is the starting value and means "still to be joined". The other values take the
    // group out of the join loop and choose its line in the summary.
    enum class Outcome { Pending, Refused, Skipped, Stored, Declined, Failed };

    Group group;
    std::shared_ptr<TMergeJob> job;
    // The checks.
    bool valid = false;
    // Stays false when the files themselves fail, since headers are looked at only after a good
    // validation.
    bool headersOk = false;
    QStringList report;
    QStringList messages;
    // Both questions stay off for a single file and for a V7 group; the plain join then gets an
    // empty city and name.
    bool askCity = false;
    bool askName = false;
    bool skipOptional = false;
    QStringList cities;
    QStringList names;
    // Decides the route twice: which dialogs settle() opens, and whether joinAll() calls joinV7()
    // or join().
    bool v7 = false;
    QList<TMergeJob::HeaderChoice> v7Choices;
    // The choices.
    QString city;
    QString fullName;
    QMap<QString, QString> choices;
    bool writeDeclaration = false;
    // What became of it.
    Outcome outcome = Outcome::Pending;
    // The reason printed after the group's name. Stored and declined groups show the document
    // number instead.
    QString detail;
    // The new document's number when Stored, the already existing one's when Declined.
    int id = 0;
    // Handed to the store and read by joined(), which prints it under the group's OK line if it is
    // not empty.
    std::shared_ptr<QString> warning = std::make_shared<QString>();

    bool ready() const { return valid && headersOk; }
};

TMergeAllRunner::TMergeAllRunner(TRitchEditMessages *log, TWorkProgress *progress, TBackgroundTask *task,
                                 QWidget *owner)
    : QObject(owner), log_(log), progress_(progress), task_(task), owner_(owner) {}

TMergeAllRunner::~TMergeAllRunner() = default;

void TMergeAllRunner::setPaths(const QString &pathXSD, const QString &pathXSL, const QString &pathTMP) {
    sPathXSD = pathXSD;
    sPathXSL = pathXSL;
    sPathTMP = pathTMP;
}

// The callback doubles as the running flag: isRunning() is true until finish() takes it, so an
// empty one would make the run look idle from the start.
void TMergeAllRunner::start(const QList<Group> &groups, std::function<void()> done) {
    done_ = std::move(done);
    stopping_ = false;
    entries_ = std::make_shared<QList<Entry>>();
    for (const Group &g : groups) {
        Entry e;
        e.group = g;
        *entries_ << e;
    }
    log_->ClearAndShowMessageWindow();
    log_->WriteMessageBox(QStringLiteral("Scal wszystkie: ") +
                              TPolishPlural::count(groups.size(), QStringLiteral("grupa"),
                                                   QStringLiteral("grupy"), QStringLiteral("grup")),
                          false);
    progress_->begin(QStringLiteral("Scal wszystkie: sprawdzanie grup"), true);

    // 1. Every group checked; the pictures follow as each is known.
    auto entries = entries_;
    // The worker gets its own copies of the paths, so a setPaths() call during the pass does not
    // change them halfway through.
    TBackgroundTask *task = task_;
    const QString xsd = sPathXSD, tmp = sPathTMP;
    task_->start(
        [this, task, entries, xsd, tmp] {
            const int total = int(entries->size());
            for (int i = 0; i < total; ++i) {
                Entry &e = (*entries)[i];
                // Counted from 1 for the user: the first of three groups reads "Grupa 1 z 3: ".
                const QString head = QStringLiteral("Grupa %1 z %2: ").arg(i + 1).arg(total);
                task->report(head + e.group.name, i, total);
                e.job = std::make_shared<TMergeJob>(e.group.files, xsd, tmp);
                e.job->setProgress([task, head](const QString &what, qint64 d, qint64 t) {
                    task->report(head + what, d, t);
                });
                // The order matters: headers are checked only in files that passed their schema,
                // and the choices below are read only when both checks passed.
                e.valid = e.job->validate(e.report);
                if (e.valid)
                    e.headersOk = e.job->checkHeaders(e.messages);
                if (e.ready() && e.job->rebuildsDeclaration()) {
                    e.v7 = true;
                    e.v7Choices = e.job->headerChoices();
                    e.job->declaration(); // rebuilt here, settled in the pane
                } else if (e.ready() && e.group.files.size() > 1) {
                    // Cities and names are collected here on the worker, so that settle() can open
                    // its dialogs without reading files on the GUI thread.
                    e.askCity = e.job->headers().GetRequiredCity();
                    e.askName = e.job->headers().GetRequiredFullName();
                    e.skipOptional = e.job->headers().GetSkipOptionalHeaderAtributes();
                    if (e.askCity)
                        e.cities = e.job->cityChoices();
                    if (e.askName)
                        e.names = e.job->nameChoices();
                }
                if (!e.ready())
                    e.job.reset(); // nothing of it is needed any more
                // The index and the verdict are copied into the posted call, which therefore does
                // not touch the entry while the worker goes on with it.
                task->post([this, index = e.group.index, ok = e.ready()] { emit groupChecked(index, ok); });
            }
        },
        [this] { checked(); });
}

// A cancelled or failed pass ends the run here, before a question is asked or a document is
// stored. Otherwise refused and skipped groups get their outcome, and the rest stay Pending for
// joinAll().
void TMergeAllRunner::checked() {
    if (task_->wasCancelled() || stopping_)
        return finish();
    if (!task_->error().isEmpty()) {
        log_->ClsWriteErr(task_->error());
        return finish();
    }
    // 2. The open choices, group by group, before any merge begins.
    progress_->setCancellable(false);
    progress_->report(QStringLiteral("Scal wszystkie: wybory dla grup"), 0, 0);
    for (Entry &e : *entries_) {
        if (!e.ready()) {
            e.outcome = Entry::Outcome::Refused;
            if (!e.valid) {
                const QStringList bad = failingFiles(e.report);
                e.detail =
                    QStringLiteral("błędne pliki JPK") +
                    (bad.isEmpty() ? QString() : QStringLiteral(": ") + bad.join(QStringLiteral(", ")));
            } else {
                // Takes the last message but one: of five messages the one at index 3. With fewer
                // than two, value() gives an empty string instead of reading out of range.
                // simplified() folds line breaks so the reason fits on one line.
                e.detail = e.messages.value(e.messages.size() - 2).simplified();
            }
            continue;
        }
        // Declining a choice costs this group alone; the loop goes on to ask about the next one.
        if (!settle(e)) {
            e.outcome = Entry::Outcome::Skipped;
            e.job.reset();
        }
        // stop() can arrive while a dialog is open, when no background pass is running to be
        // cancelled, so the flag is tested after each group's questions.
        if (stopping_)
            return finish();
    }
    if (stopping_)
        return finish();
    // Also called when no group is left Pending. The pass then has nothing to do and joined()
    // still writes the summary.
    joinAll();
}

// One group's choices; false when the user declined one.
bool TMergeAllRunner::settle(Entry &e) {
    // Names the group in the dialogs, since the questions of several groups follow one another.
    const QString of = QStringLiteral("Grupa: ") + e.group.name;
    if (e.v7) {
        if (!THeaderChoices::ask(owner_, e.v7Choices, &e.choices, of)) {
            e.detail = QStringLiteral("pominięto: nie dokonano wyboru w nagłówku");
            return false;
        }
        // The callbacks share ownership of the job and carry a copy of the header choices. Both
        // take the write flag as an argument, so they can be asked for either answer.
        std::shared_ptr<TMergeJob> job = e.job;
        const QMap<QString, QString> choices = e.choices;
        // Goes in by value as the starting answer and comes back through the pointer as the
        // user's.
        bool write = job->anyDeclaration();
        if (!TDeclarationDialog::Settle(
                owner_, job->declaration(), write,
                [job, choices](bool w) { return job->checkHead(choices, w); },
                [job](bool w) { return job->declarationNotes(w); }, &write, e.group.name)) {
            e.detail = QStringLiteral("pominięto: nie zatwierdzono deklaracji");
            return false;
        }
        e.writeDeclaration = write;
        return true;
    }
    // City first, then name; declining the city leaves the name unasked.
    if (e.askCity && !TNameCityParam::Choose(owner_, QStringLiteral("Wybierz nazwę miejscowości"), e.cities,
                                             &e.city, of)) {
        e.detail = QStringLiteral("pominięto: nie wybrano miejscowości");
        return false;
    }
    if (e.askName && !TNameCityParam::Choose(owner_, QStringLiteral("Wybierz pełną nazwę podmiotu"), e.names,
                                             &e.fullName, of)) {
        e.detail = QStringLiteral("pominięto: nie wybrano pełnej nazwy podmiotu");
        return false;
    }
    return true;
}

// 3. The groups joined and stored one by one.
void TMergeAllRunner::joinAll() {
    log_->ClsWriteOK(TWorkProgress::WorkingText);
    progress_->begin(QStringLiteral("Scal wszystkie: scalanie"), true);
    auto entries = entries_;
    TBackgroundTask *task = task_;
    TWorkProgress *progress = progress_;
    const TMergeJob::StoreDoc storeDoc = storeDoc_;
    const QString connection = connectionName_, xsd = sPathXSD, xsl = sPathXSL;
    QWidget *owner = owner_;
    task_->start(
        [task, progress, entries, storeDoc, connection, xsd, xsl, owner] {
            // The due groups are gathered first so the numbering covers just them: with five
            // groups, one refused and one skipped, it runs from 1 z 3 to 3 z 3.
            QList<int> due;
            for (int i = 0; i < entries->size(); ++i)
                if ((*entries)[i].outcome == Entry::Outcome::Pending)
                    due << i;
            for (int n = 0; n < due.size(); ++n) {
                Entry &e = (*entries)[due[n]];
                const QString head = QStringLiteral("Scalanie grupy %1 z %2: ").arg(n + 1).arg(due.size());
                task->report(head + e.group.name, n, due.size());
                // Needed for every group, because the store of the one before has switched
                // cancelling off.
                task->post([progress] { progress->setCancellable(true); });
                e.job->setProgress([task, head](const QString &what, qint64 d, qint64 t) {
                    task->report(head + what, d, t);
                });
                QStringList messages;
                const bool joined = e.v7 ? e.job->joinV7(e.choices, e.writeDeclaration, messages)
                                         : e.job->join(e.city, e.fullName, e.skipOptional, messages);
                // A failed join ends this group, not the run. For V7 the last message is the
                // reason; otherwise all messages are joined into one line.
                if (!joined) {
                    e.outcome = Entry::Outcome::Failed;
                    e.detail = e.v7 ? messages.value(messages.size() - 1).simplified()
                                    : messages.join(QLatin1Char(' ')).simplified();
                    e.job.reset();
                    continue;
                }
                // The store runs to its end whatever comes meanwhile.
                task->post([progress] { progress->setCancellable(false); });
                // From here progress goes through progress() instead of report(), in keeping with
                // the rule that a store once begun is not broken off.
                e.job->setProgress([task, head](const QString &what, qint64 d, qint64 t) {
                    task->progress(head + what, d, t);
                });
                // Made anew for each group, so that a warning lands in that group's own entry. A
                // store set through setStoreDoc() takes its place.
                const TMergeJob::StoreDoc store =
                    storeDoc ? storeDoc : TMergeStore::make(connection, xsd, xsl, task, owner, e.warning);
                // Exceptions from the store become this group's outcome, so the next group still
                // gets its turn. The decline is caught first to keep it out of the Failed branch.
                try {
                    e.id = e.job->store(store);
                    e.outcome = Entry::Outcome::Stored;
                } catch (const TDuplicateDeclined &d) {
                    e.outcome = Entry::Outcome::Declined;
                    e.id = d.existingId();
                } catch (const std::exception &x) {
                    e.outcome = Entry::Outcome::Failed;
                    e.detail = QString::fromUtf8(x.what());
                }
                e.job.reset();
            }
        },
        [this] { joined(); });
}

// Unlike checked(), this does not leave early after a cancel or an error: groups stored before it
// must still be reported and leave the tree.
void TMergeAllRunner::joined() {
    progress_->setCancellable(false); // nothing left to stop
    log_->RemoveLine(Consts::MarkOK + QLatin1Char(' ') + TWorkProgress::WorkingText);
    if (!task_->error().isEmpty())
        log_->WriteMessageBoldError(Consts::MarkErr + QLatin1Char(' ') + task_->error(), false);

    QList<QPersistentModelIndex> stored;
    int done = 0;
    QStringList lines;
    // One line per group in the order they were given. head starts with a blank, so it can follow
    // a mark directly or stand alone as an indent.
    for (Entry &e : *entries_) {
        const QString head = QLatin1Char(' ') + e.group.name + QStringLiteral(": ");
        switch (e.outcome) {
        case Entry::Outcome::Stored:
            ++done;
            stored << e.group.index;
            lines << Consts::MarkOK + head +
                         QStringLiteral("dokument nr %1 przekazany do wysłania").arg(e.id);
            if (!e.warning->isEmpty())
                lines << *e.warning;
            break;
        case Entry::Outcome::Declined:
            lines << head + QStringLiteral("nie zapisano ponownie: ta sama treść jest już w bazie danych "
                                           "(dokument nr %1)")
                                .arg(e.id);
            break;
        case Entry::Outcome::Skipped:
            lines << head + e.detail;
            break;
        case Entry::Outcome::Refused:
            lines << Consts::MarkErr + head + QStringLiteral("grupa niepoprawna: ") + e.detail;
            break;
        case Entry::Outcome::Failed:
            lines << Consts::MarkErr + head + QStringLiteral("nie scalono: ") + e.detail;
            break;
        // Reached by groups the worker never finished, because the pass was cancelled or ended
        // with an error first.
        case Entry::Outcome::Pending:
            lines << head + QStringLiteral("przerwano przed scaleniem");
            break;
        }
    }
    const int total = int(entries_->size());
    // The noun follows the total, not the number merged: "scalono 1 z 1 grupy", but "scalono 1 z 5
    // grup".
    const QString summary = QStringLiteral("Scal wszystkie: scalono %1 z %2 %3")
                                .arg(done)
                                .arg(total)
                                .arg(total == 1 ? QStringLiteral("grupy") : QStringLiteral("grup"));
    // One stored group is enough for the OK headline; the failures are told by the lines below it.
    if (done > 0)
        log_->WriteMessageBoldOK(Consts::MarkOK + QLatin1Char(' ') + summary, false);
    else
        log_->WriteMessageBoldError(Consts::MarkErr + QLatin1Char(' ') + summary, false);
    log_->WriteMessageBox(lines, false);
    // Sent once for all groups and before the question, so they are gone whatever the user
    // answers. The indexes are persistent, so removing one row does not spoil the others.
    if (!stored.isEmpty())
        emit groupsStored(stored);
    if (!stopping_) {
        progress_->report(summary, 1, 1);
        const QString text =
            summary + QLatin1Char('.') + Consts::CRLF + QStringLiteral("Szczegóły w oknie komunikatów.");
        // Going on to sending is offered only when something was stored; otherwise the summary is
        // just shown.
        if (!stored.isEmpty()) {
            if (GetDecision(text + Consts::CRLF + QStringLiteral("Czy chcesz przejść do Wysyłki?"), owner_))
                emit sendViewRequested();
        } else {
            GetMessage(text, owner_);
        }
    }
    finish();
}

// Both steps are needed: cancel() reaches a running pass, while the flag covers the time between
// passes and keeps the closing dialogs away.
void TMergeAllRunner::stop() {
    stopping_ = true;
    task_->cancel();
}

// The callback is moved out and done_ cleared before the call, so isRunning() is already false
// inside it and a new start() made from there is not wiped afterwards.
void TMergeAllRunner::finish() {
    log_->RemoveLine(Consts::MarkOK + QLatin1Char(' ') + TWorkProgress::WorkingText);
    entries_.reset();
    std::function<void()> done = std::move(done_);
    done_ = nullptr;
    if (done)
        done();
}
