#pragma once

#include "merge/MergeJob.h"

#include <QList>
#include <QObject>
#include <QPersistentModelIndex>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;
class TBackgroundTask;
class TRitchEditMessages;
class TWorkProgress;

// "Scal wszystkie": every group of the tree merged in one go. First every
// group is checked off the GUI thread (its files against their schemas,
// then its headers), each group's picture following its verdict; then the
// open choices of every group that passed are asked, one group after
// another (city and full name, the JPK_V7 header's choices and
// declaration); then the groups are joined and stored one by
// one off the GUI thread, "Przerwij" stopping before the next group. No
// pause and no question per group: the stored groups leave the tree
// together and one summary ends the run, in the log and in one question
// about going on to sending. A group whose choice the user declines is
// left out and stays; so does every group that fails.
class TMergeAllRunner : public QObject {
    Q_OBJECT
public:
    struct Group {
        QPersistentModelIndex index;
        QString name;
        QStringList files;
    };

    // owner: the window the questions belong to.
    TMergeAllRunner(TRitchEditMessages *log, TWorkProgress *progress, TBackgroundTask *task, QWidget *owner);
    ~TMergeAllRunner() override;

    void setPaths(const QString &sPathXSD, const QString &sPathXSL, const QString &sPathTMP);
    void setDatabase(const QString &connectionName) { connectionName_ = connectionName; }
    // Replaces the store (tests); runs on the worker thread.
    void setStoreDoc(TMergeJob::StoreDoc store) { storeDoc_ = std::move(store); }

    void start(const QList<Group> &groups, std::function<void()> done);
    // Checks and joins stop where they are; a store runs to its end; no
    // question comes after.
    void stop();
    bool isRunning() const { return bool(done_); }

signals:
    // A group's verdict, as soon as it is known.
    void groupChecked(const QPersistentModelIndex &group, bool ok);
    // The groups whose documents are stored: they leave the tree.
    void groupsStored(const QList<QPersistentModelIndex> &groups);
    void sendViewRequested();

private:
    struct Entry;

    void checked();
    bool settle(Entry &e);
    void joinAll();
    void joined();
    void finish();

    TRitchEditMessages *log_;
    TWorkProgress *progress_;
    TBackgroundTask *task_;
    QWidget *owner_;
    QString sPathXSD;
    QString sPathXSL;
    QString sPathTMP;
    QString connectionName_;
    TMergeJob::StoreDoc storeDoc_;

    std::shared_ptr<QList<Entry>> entries_;
    std::function<void()> done_;
    bool stopping_ = false;
};
