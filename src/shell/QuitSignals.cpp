/*
 * Fills and returns a new signal set; nothing is blocked here.
 */
#include "shell/QuitSignals.h"

#include <initializer_list>

sigset_t quitSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&set, sig);
    return set;
}
