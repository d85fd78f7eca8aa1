/*
 * Shows the compaction in a small window while it runs on a worker thread. start() launches the
 * run, its progress lines cross over as signals, and done() presents the outcome once the thread
 * has finished, then closes the window.
 */
#include "compactor_ui/CompactorWindow.h"

#include "uikit/Dialogs.h"

#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QVBoxLayout>

TCompactorWindow::TCompactorWindow(TCompactor *compactor, int waitSeconds, QWidget *parent)
    : QWidget(parent), compactor_(compactor), waitSeconds_(waitSeconds) {
    setObjectName(QStringLiteral("frmKompaktowanie"));
    setWindowTitle(QStringLiteral("Taliron – kompaktowanie bazy danych"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Kompaktowanie bazy danych Taliron"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    step_ = new QLabel(QStringLiteral("Przygotowuję..."), this);
    step_->setObjectName(QStringLiteral("lblKrok"));
    step_->setMinimumWidth(360);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 0); // the steps have no measure of their own
    bar_->setTextVisible(false);
    layout->addWidget(title);
    layout->addWidget(step_);
    layout->addWidget(bar_);
    // The signal is emitted on the worker thread, while a label may be touched only on the
    // window's own.
    connect(this, &TCompactorWindow::progress, step_, &QLabel::setText, Qt::QueuedConnection);
}

TCompactorWindow::~TCompactorWindow() {
    // The worker uses this object, so it must end before the members go.
    if (worker_) {
        worker_->wait();
        delete worker_;
    }
}

QString TCompactorWindow::stepText() const {
    return step_->text();
}

void TCompactorWindow::start() {
    if (worker_)
        return;
    // The compaction's lines reach the window as queued signals.
    compactor_->setProgress([this](const QString &line) { emit progress(line); });
    worker_ = QThread::create([this] { result_ = compactor_->run(waitSeconds_); });
    // result_ is written before the thread reports finished, so done() runs when nothing changes
    // it any more.
    connect(worker_, &QThread::finished, this, &TCompactorWindow::done);
    worker_->start();
}

void TCompactorWindow::done() {
    bar_->setRange(0, 1);
    bar_->setValue(1);
    // The label gets the first line alone, the dialog the full text.
    step_->setText(compactor_->message().section(QStringLiteral("\r\n"), 0, 0));
    GetMessage(compactor_->message(), this);
    emit finished();
    close();
}
