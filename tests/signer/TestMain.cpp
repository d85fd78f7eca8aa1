#include <QApplication>

#include <gtest/gtest.h>

// The program loads the library into a Qt program with windows: so do the
// tests (offscreen, where the library shows no dialog of its own).
int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) // test discovery gets no environment of its own
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
