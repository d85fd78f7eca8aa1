#pragma once

#include "merge/MergeJob.h"

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class QWidget;
class TBackgroundTask;
class TRitchEditMessages;
class TWorkProgress;

// The merge of one group as the merge view runs it: TMergeJob's checks, the
// join and the store off the GUI thread on the view's task, the questions
// (one file, city, full name) in between on the GUI thread, every line for
// the log in the order the user knows, and after a store the pause that
// lets the user read the success lines before the group goes (Enter or Esc
// ends it). The store
// opens a database connection of its own on the worker thread. A JPK_V7
// group settles its header's choices and its declaration (the declaration
// pane) first, and is then joined and stored the same way.
class TMergeRunner : public QObject {
    Q_OBJECT
public:
    // Stores a merged file and returns the new document key; throws
    // std::runtime_error on failure. Runs on the worker thread.
    using StoreDoc = TMergeJob::StoreDoc;

    // owner: the window the questions belong to.
    TMergeRunner(TRitchEditMessages *log, TWorkProgress *progress, TBackgroundTask *task, QWidget *owner);
    ~TMergeRunner() override;

    void setPaths(const QString &sPathXSD, const QString &sPathXSL, const QString &sPathTMP);
    // The connection whose database the default store writes to, through
    // a copy made on the worker thread (the data module's); none: the store
    // fails with "brak połączenia z bazą danych".
    void setDatabase(const QString &connectionName) { connectionName_ = connectionName; }
    void setStoreDoc(StoreDoc store) { storeDoc_ = std::move(store); }
    // The pause between the success lines and the removal of the group.
    void setRemovalPause(int ms) { removalPauseMs_ = ms; }

    // Merges the files of a group. groupStored() comes after the pause, then
    // the question about sending; done runs at every stop and at the end.
    void start(const QStringList &files, std::function<void()> done);
    // Ends the merge as soon as that is safe: the checks and the join stop
    // (nothing is stored), a store runs to its end, and after a store the
    // group goes at once, without the pause and the question.
    void stop();
    bool isRunning() const { return bool(done_); }

    int lastDocumentId() const { return lastDocumentId_; }
    // The work file of the last merge (gone once it is stored).
    QString joinFile() const { return sJoinFile; }

signals:
    // The merged document is stored: the view removes its group now.
    void groupStored();
    // The user chose to go on to sending.
    void sendViewRequested();

protected:
    // Enter or Esc during the pause removes the group at once.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Checked;
    struct Joined;

    void checked(const Checked &c);
    void settleV7(const Checked &c);
    void joinV7(const QMap<QString, QString> &choices, bool writeDeclaration);
    void joinAndStore(const QString &city, const QString &fullName, bool skipOptional);
    // The join on the task, then the store of its work file.
    void joinThenStore(std::function<bool(TMergeJob &, QStringList &)> join);
    void stored(const Joined &j);
    void tick();
    void skipPause();
    void stopPause();
    void removeGroup(bool ask);
    void finish();
    // The stored document as the log names it: company, NIP, period, rows.
    QStringList storedDocumentLines(int id) const;

    TRitchEditMessages *log_;
    TWorkProgress *progress_;
    TBackgroundTask *task_;
    QWidget *owner_;
    QString sPathXSD;
    QString sPathXSL;
    QString sPathTMP;
    QString connectionName_;
    StoreDoc storeDoc_;
    int removalPauseMs_ = 5000;

    std::shared_ptr<TMergeJob> job_;
    int fileCount_ = 0;
    std::function<void()> done_;
    bool stopping_ = false;
    QTimer pause_;
    QElapsedTimer pauseClock_;
    QString sJoinFile;
    int lastDocumentId_ = 0;
};
