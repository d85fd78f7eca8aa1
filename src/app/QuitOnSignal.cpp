/*
 * Turns quit signals into ordinary events: the constructor blocks them, listen() reads them from a
 * descriptor in the event loop, and the destructor puts the old mask back.
 */
#include "app/QuitOnSignal.h"

#include "app/frmMain.h"
#include "shell/QuitSignals.h"

#include <QApplication>
#include <QSocketNotifier>

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

TQuitOnSignal::TQuitOnSignal() {
    sigset_t set = quitSignals();
    pthread_sigmask(SIG_BLOCK, &set, &old_);
}

TQuitOnSignal::~TQuitOnSignal() {
    // The notifier goes before its descriptor is closed; the QPointer is null if the application
    // has already deleted it.
    delete notifier_;
    if (fd_ >= 0)
        ::close(fd_);
    // A signal that came in meanwhile ends the program now; it is ending
    // anyway.
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

void TQuitOnSignal::listen() {
    sigset_t set = quitSignals();
    fd_ = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd_ < 0)
        return;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, qApp); // goes with the application
    QObject::connect(notifier_, &QSocketNotifier::activated, [this] {
        signalfd_siginfo info;
        // One signal is taken per activation; a read that gets no whole record is ignored.
        if (::read(fd_, &info, sizeof info) != sizeof info)
            return;
        if (TfrmMain *w = TfrmMain::instance())
            w->close();
        QApplication::quit();
    });
}
