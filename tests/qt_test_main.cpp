// main() for test programs that need real widgets: one QApplication for all tests.
// Run them with QT_QPA_PLATFORM=offscreen when there is no display.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
