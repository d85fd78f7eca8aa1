#include <QApplication>

#include <gtest/gtest.h>

// The main of every test program with windows: an application object for
// the whole run, offscreen unless a display is named (test discovery runs
// the program without the test environment).
int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
