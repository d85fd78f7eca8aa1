#include <QApplication>

#include <gtest/gtest.h>

// Windows need an application object for the whole run; discovery runs the
// binary without the test environment, so default to offscreen.
int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
