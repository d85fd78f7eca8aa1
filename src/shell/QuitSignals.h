#pragma once

#include <csignal>

// The signals that ask a process of ours to stop (SIGTERM, SIGINT, SIGHUP):
// the window program closes its main window, the command line stops at its
// next step. Both block them in every thread and read them in one place.
sigset_t quitSignals();
