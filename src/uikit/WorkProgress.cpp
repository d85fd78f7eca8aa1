/*
 * Shows the progress of long work and holds the view's commands back while it lasts. The first
 * begin() sets busy_, pushes the busy cursor and disables the guarded commands; further calls to
 * begin() and report() change just the line, and end() undoes it all. The full text stays in
 * text_, while the label carries a version cut to its present width. A close asked for during the
 * work is remembered in closePending_ and carried out after end().
 */
#include "uikit/WorkProgress.h"

#include "uikit/Look.h"
#include "uikit/ShellButton.h"
#include "widgets/VantelButton.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>

TWorkProgress::TWorkProgress(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("WorkProgress"));
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(4, 0, 4, 0);
    l->setSpacing(8);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("WorkProgressText"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    label_->setFont(f);
    label_->setMinimumWidth(40);
    // Ignored keeps a long text from widening the button bar; the label takes the width the layout
    // leaves and elide() fits the text to it.
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label_->setTextFormat(Qt::PlainText);
    // The label's own resize is what matters for the cut, so its events are watched rather than
    // those of the whole line.
    label_->installEventFilter(this);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("WorkProgressBar"));
    bar_->setRange(0, 100);
    bar_->setMinimumWidth(60);
    bar_->setMaximumWidth(160);
    bar_->setFixedHeight(14);
    bar_->setTextVisible(false);
    QPalette pal = bar_->palette();
    pal.setColor(QPalette::Highlight, Look::Green);
    bar_->setPalette(pal);
    cancel_ = makeShellButton(this, QStringLiteral("Przerwij"));
    cancel_->setObjectName(QStringLiteral("WorkProgressCancel"));
    cancel_->setFixedSize(72, 22);
    cancel_->hide();
    connect(cancel_, &TVantelButton::OnClick, this, &TWorkProgress::cancelRequested);
    // The text takes most of a narrow bar: a countdown or a file's name
    // must read whole, the bar needs only to show how far.
    l->addWidget(label_, 4);
    l->addWidget(bar_, 1);
    l->addWidget(cancel_);
    hide();
}

TWorkProgress::~TWorkProgress() {
    // Override cursors form a stack in QApplication, so a line destroyed during work must pop the
    // one begin() pushed, or the busy cursor would stay on.
    if (busy_)
        QApplication::restoreOverrideCursor();
}

void TWorkProgress::guard(QWidget *command) {
    widgets_ << command;
    // A command handed over in the middle of work has missed begin(), so it is disabled here;
    // end() enables it with the rest.
    if (busy_)
        command->setEnabled(false);
}

void TWorkProgress::guard(QAction *command) {
    actions_ << command;
    if (busy_)
        command->setEnabled(false);
}

void TWorkProgress::setCommandsEnabled(bool enabled) {
    // The list holds QPointers, which turn null when a command is destroyed before the line.
    for (const QPointer<QWidget> &w : std::as_const(widgets_))
        if (w)
            w->setEnabled(enabled);
    for (const QPointer<QAction> &a : std::as_const(actions_))
        if (a)
            a->setEnabled(enabled);
}

bool TWorkProgress::refuseWhileBusy() const {
    if (busy_)
        QApplication::beep();
    return busy_;
}

bool TWorkProgress::closeAfterWork(QEvent *event, const std::function<void()> &stop) {
    if (!busy_)
        return false;
    event->ignore();
    // Set before stop() runs, so that work ending at once inside stop() still finds the request in
    // end().
    closePending_ = true;
    if (stop)
        stop();
    return true;
}

void TWorkProgress::setText(const QString &text) {
    if (text == text_)
        return;
    text_ = text;
    label_->setToolTip(text);
    elide();
}

// A text too long for the line keeps its start, which says what is done:
// a file's name after the last ": " gives way first (cut in its middle),
// then the end of the text.
QString TWorkProgress::elided(const QString &text, const QFontMetrics &fm, int width) {
    if (fm.horizontalAdvance(text) <= width)
        return text;
    // The space is part of the search, so the colon of a drive letter, as in "C:/dane", does not
    // count as the separator.
    const qsizetype colon = text.lastIndexOf(QStringLiteral(": "));
    if (colon > 0) {
        const QString head = text.left(colon + 2);
        // With width 200 and a head 70 pixels wide, the name is cut to fit 130. When the room left
        // is no wider than a few ellipses, the name would be unreadable and the whole text is cut
        // at its end instead.
        const int room = width - fm.horizontalAdvance(head);
        if (room > fm.horizontalAdvance(QStringLiteral("……………")))
            return head + fm.elidedText(text.mid(colon + 2), Qt::ElideMiddle, room);
    }
    return fm.elidedText(text, Qt::ElideRight, width);
}

void TWorkProgress::elide() {
    label_->setText(elided(text_, label_->fontMetrics(), label_->width()));
}

bool TWorkProgress::eventFilter(QObject *watched, QEvent *event) {
    if (watched == label_ && event->type() == QEvent::Resize)
        elide();
    return QWidget::eventFilter(watched, event);
}

void TWorkProgress::begin(const QString &text, bool cancellable) {
    setText(text);
    // A range of 0 to 0 makes QProgressBar show a moving busy bar; percent() recognises this state
    // by the maximum of 0.
    bar_->setRange(0, 0);
    cancel_->setVisible(cancellable);
    show();
    // A further step of the same work stops here: a second override cursor would outlast the
    // single restore in end().
    if (busy_)
        return;
    busy_ = true;
    // The questions asked meanwhile show the normal cursor (TDialogs).
    QApplication::setOverrideCursor(Qt::BusyCursor);
    setCommandsEnabled(false);
    emit busyChanged(true);
}

void TWorkProgress::setCancellable(bool cancellable) {
    cancel_->setVisible(cancellable);
}

void TWorkProgress::report(const QString &text, qint64 done, qint64 total) {
    setText(text);
    if (total <= 0) {
        bar_->setRange(0, 0);
    } else {
        bar_->setRange(0, 100);
        // Whole per cents, rounded down: 3 of 8 gives 300 / 8 = 37. The bounds hold a done beyond
        // total at 100.
        bar_->setValue(int(qBound(qint64(0), done * 100 / total, qint64(100))));
    }
    if (!isVisible())
        show();
}

void TWorkProgress::end() {
    hide();
    cancel_->hide();
    setText(QString());
    bar_->setRange(0, 100);
    bar_->setValue(0);
    if (!busy_)
        return;
    // Cleared before the signal, so slots of busyChanged already see the line idle and may begin
    // new work.
    busy_ = false;
    QApplication::restoreOverrideCursor();
    setCommandsEnabled(true);
    emit busyChanged(false);
    if (closePending_) {
        closePending_ = false;
        // After the view has dealt with the end of its work.
        QPointer<QWidget> w = window();
        // The zero timer closes the window from the event loop, once the caller of end() has
        // returned.
        QTimer::singleShot(0, w, [w] {
            if (w)
                w->close();
        });
    }
}

QString TWorkProgress::text() const {
    return text_;
}

int TWorkProgress::percent() const {
    return bar_->maximum() == 0 ? -1 : bar_->value();
}
