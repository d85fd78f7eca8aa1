#include "app/RunTaliron.h"

// The work views and the data module come from the view module, loaded
// once the window shows (ViewsModule.cpp).
int main(int argc, char **argv) {
    return RunTaliron(argc, argv);
}
