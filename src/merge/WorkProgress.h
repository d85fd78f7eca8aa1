#pragma once

#include <QElapsedTimer>
#include <QWidget>

class QLabel;
class QProgressBar;

// The progress of long work, shown at the right of the button bar: what is
// being done (which file) and how far. Every report also lets the pending
// window events run, at most every 40 ms, so the window keeps repainting
// while the work goes on on the user-interface thread.
class TWorkProgress : public QWidget {
    Q_OBJECT
public:
    explicit TWorkProgress(QWidget *parent = nullptr);

    void begin(const QString &text);
    // done of total (any unit); total 0 shows a busy bar.
    void report(const QString &text, qint64 done, qint64 total);
    void end();

    // Lets pending events run now (repaint before a step).
    static void pump();

    QString text() const;
    int percent() const;
    QLabel *label() const { return label_; }
    QProgressBar *bar() const { return bar_; }

private:
    void pumpIfDue();

    QLabel *label_;
    QProgressBar *bar_;
    QElapsedTimer sincePump_;
};
