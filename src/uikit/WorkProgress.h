#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QFontMetrics;
class QLabel;
class QProgressBar;
class TVantelButton;

// The busy state of a view and its progress line, the same in every view.
// The line sits in the button bar while long work runs: what is being done
// (which file; where the bar is narrow the file's name is cut in its
// middle, the start of the text kept; whole in its tooltip), how far, and
// "Przerwij" where the work may be stopped. From begin() to end() the view is busy: the busy cursor is
// on, the commands handed to guard() are disabled, and refuseWhileBusy()
// turns away (with a beep) what must wait. The work runs off the GUI
// thread (TBackgroundTask) and reports here through queued signals, so the
// window stays responsive.
class TWorkProgress : public QWidget {
    Q_OBJECT
public:
    // The log's line while work is in hand.
    static inline const QString WorkingText = QStringLiteral("Operacja w toku......Proszę czekać");

    explicit TWorkProgress(QWidget *parent = nullptr);
    ~TWorkProgress() override;

    // Commands refused while work runs: disabled by begin(), enabled by end().
    void guard(QWidget *command);
    void guard(QAction *command);

    // Work begins, or, while it runs, goes on to its next step: the text,
    // how far unknown, and whether "Przerwij" is offered.
    void begin(const QString &text, bool cancellable);
    // Whether "Przerwij" is offered from now on.
    void setCancellable(bool cancellable);
    void end();
    bool isBusy() const { return busy_; }
    // For a command that must wait for the work: true (after a beep) while
    // it runs.
    bool refuseWhileBusy() const;
    // A close of the view's window while work runs: the close is put off,
    // the work is asked to stop (stop), and the window closes once the work
    // has ended. False, with nothing done, when no work runs.
    bool closeAfterWork(QEvent *event, const std::function<void()> &stop);

    QString text() const;
    // What the line shows of text in width pixels: its start kept, a file's
    // name after the last ": " cut in its middle first.
    static QString elided(const QString &text, const QFontMetrics &fm, int width);
    // -1 while how far is unknown.
    int percent() const;

public slots:
    // done of total (any unit); total 0 shows a busy bar.
    void report(const QString &text, qint64 done, qint64 total);

signals:
    void cancelRequested();
    // At begin() and end(), for what a view switches besides its commands.
    void busyChanged(bool busy);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setText(const QString &text);
    void elide();
    void setCommandsEnabled(bool enabled);

    QString text_;
    QLabel *label_;
    QProgressBar *bar_;
    TVantelButton *cancel_;
    bool busy_ = false;
    bool closePending_ = false;
    QList<QPointer<QWidget>> widgets_;
    QList<QPointer<QAction>> actions_;
};
