#pragma once

#include "submission/UpoCheck.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <functional>

// Work of the send view that runs on a thread of its own: a batch of sends,
// UPO checks, an export. run() is called on that thread; it makes its own
// database connection (a copy of the program's) and reports through
// signals, which reach the window queued. It ends with finished() whatever
// happened; an error that stopped it comes first through failed().
class TBatchJob : public QObject {
    Q_OBJECT
public:
    // sourceConnection: the name of the connection whose settings the
    // job's own connection copies.
    explicit TBatchJob(const QString &sourceConnection, QObject *parent = nullptr);
    ~TBatchJob() override;

    void run();
    // Asks the work to stop after the document in hand (any thread).
    void requestStop() { stop_ = true; }
    bool stopRequested() const { return stop_; }

    // Asks a question on the user-interface thread and waits for the
    // answer; gives up with false when the work is asked to stop meanwhile,
    // so a closing window never waits for a question nobody answers.
    bool askOnGuiThread(const std::function<bool()> &question);

signals:
    // Document index + 1 of count, and its key, is being worked on.
    void progress(int number, int count, int id);
    void lines(const QList<TLogLine> &lines);
    void failed(const QString &message);
    void finished();

protected:
    virtual void work(QSqlDatabase db) = 0;

private:
    QString source_;
    std::atomic<bool> stop_{false};
};
