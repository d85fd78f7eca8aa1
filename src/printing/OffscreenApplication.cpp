#include "printing/OffscreenApplication.h"

std::unique_ptr<QGuiApplication> makeOffscreenApplication(int &argc, char **argv) {
    // Whatever platform the environment names: there may be no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}
