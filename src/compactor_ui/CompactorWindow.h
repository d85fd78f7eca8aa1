#pragma once

#include "compactor/Compactor.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QThread;

// The small window of a compaction started from the program: the step at
// hand over a busy bar while the compaction runs on a thread of its own,
// then the outcome in the message dialog.
class TCompactorWindow : public QWidget {
    Q_OBJECT
public:
    TCompactorWindow(TCompactor *compactor, int waitSeconds, QWidget *parent = nullptr);
    ~TCompactorWindow() override;

    // Starts the compaction (once).
    void start();
    TCompactor::Result result() const { return result_; }
    QString stepText() const;

signals:
    void progress(const QString &line);
    // The compaction is over and its message has been shown.
    void finished();

private:
    void done();

    TCompactor *compactor_;
    int waitSeconds_;
    TCompactor::Result result_ = TCompactor::Result::Failed;
    QLabel *step_;
    QProgressBar *bar_;
    QThread *worker_ = nullptr;
};
