// The devices layer needs a Qt application object: the ports' deliveries and the protocols' timers
// go through the main thread's event loop. Tests spin it themselves where they wait.
#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
