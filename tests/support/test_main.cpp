#include <QApplication>

#include <gtest/gtest.h>

// Every test program gets one application object, so sockets, timers and widgets work as in the program.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
