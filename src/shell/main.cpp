#include "shell/StartUp.h"

int main(int argc, char **argv) {
    // The work views plug in here; empty slots give empty hosts.
    TViewFactory views;
    return RunTaliron(argc, argv, views);
}
