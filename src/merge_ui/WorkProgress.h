#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class TVantelButton;

// The progress of long work, shown at the right of the button bar: what is
// being done (which file; its start cut with "…" where the bar is narrow, whole
// in its tooltip), how far, and "Przerwij" where the work may be stopped. The work runs off the GUI thread
// and reports here through queued signals, so the window stays responsive.
class TWorkProgress : public QWidget {
    Q_OBJECT
public:
    explicit TWorkProgress(QWidget *parent = nullptr);

    void begin(const QString &text, bool cancellable);
    // Whether "Przerwij" is offered from now on.
    void setCancellable(bool cancellable);
    void end();

    QString text() const;
    // -1 while how far is unknown.
    int percent() const;

public slots:
    // done of total (any unit); total 0 shows a busy bar.
    void report(const QString &text, qint64 done, qint64 total);

signals:
    void cancelRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setText(const QString &text);
    void elide();

    QString text_;
    QLabel *label_;
    QProgressBar *bar_;
    TVantelButton *cancel_;
};
