/*
 * Shows a line of text and a bar for long work, and runs pending window events between reports.
 * The calls begin, report and end act on the same label and bar, and one timer limits how often
 * events run. Since events run inside begin and report, other handlers of the program may run
 * before those calls return.
 */
#include "merge/WorkProgress.h"

#include "shell/Look.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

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
    label_->setMinimumWidth(120);
    label_->setTextFormat(Qt::PlainText);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("WorkProgressBar"));
    bar_->setRange(0, 100);
    bar_->setFixedWidth(160);
    bar_->setFixedHeight(14);
    bar_->setTextVisible(false);
    QPalette pal = bar_->palette();
    pal.setColor(QPalette::Highlight, Look::Green);
    bar_->setPalette(pal);
    l->addWidget(label_, 1);
    l->addWidget(bar_);
    hide();
}

void TWorkProgress::begin(const QString &text) {
    label_->setText(text);
    // A range of 0 to 0 makes QProgressBar show a busy bar.
    bar_->setRange(0, 0);
    show();
    // With the timer invalid the next call pumps at once, so the text can appear before the work
    // starts.
    sincePump_.invalidate();
    pumpIfDue();
}

void TWorkProgress::report(const QString &text, qint64 done, qint64 total) {
    if (label_->text() != text)
        label_->setText(text);
    if (total <= 0) {
        bar_->setRange(0, 0);
    } else {
        bar_->setRange(0, 100);
        // 1 of 3 gives 33; 5 of 4 gives 125, held to 100.
        bar_->setValue(int(qBound(qint64(0), done * 100 / total, qint64(100))));
    }
    if (!isVisible())
        show();
    pumpIfDue();
}

void TWorkProgress::end() {
    hide();
    label_->clear();
    bar_->setRange(0, 100);
    bar_->setValue(0);
}

void TWorkProgress::pump() {
    QCoreApplication::processEvents();
}

void TWorkProgress::pumpIfDue() {
    if (sincePump_.isValid() && sincePump_.elapsed() < 40)
        return;
    pump();
    // Started after the events have run, so their own time does not count towards the 40 ms.
    sincePump_.start();
}

QString TWorkProgress::text() const {
    return label_->text();
}

int TWorkProgress::percent() const {
    // A maximum of 0 marks the busy bar, which has no percentage, hence -1.
    return bar_->maximum() == 0 ? -1 : bar_->value();
}
