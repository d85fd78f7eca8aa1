#include <QApplication>

#include <gtest/gtest.h>

// The program loads the library into a Qt program with windows: so do the
// tests (offscreen, where the library shows no dialog of its own).
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
