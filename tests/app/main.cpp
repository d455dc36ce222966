#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

// The widget tests need a QApplication; CTest runs them on the offscreen platform.
int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The window reads and writes its settings file in the current directory when one is there,
    // else under XDG_CONFIG_HOME: both are temporary, so every run starts from none and leaves
    // none behind, and the user's own settings are never touched.
    QTemporaryDir home;
    if (!home.isValid() || !QDir::setCurrent(home.path())) return 1;
    QTemporaryDir config;
    if (!config.isValid()) return 1;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
