#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

// One application object for every test. Without an X server the tests run on Qt's offscreen
// platform, and those that need a real desktop skip.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (std::getenv("DISPLAY") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
