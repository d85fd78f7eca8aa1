#include <QApplication>

#include <gtest/gtest.h>

// Widgets need an application object for the whole run; the tests always run
// offscreen (test discovery too, which gets no environment of its own).
int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
