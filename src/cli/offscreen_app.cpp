#include "cli/offscreen_app.h"

#include <cstdio>

#include <QApplication>

namespace velinta::cli {

namespace {

// Qt's notes about running without a screen (no window manager, no session folder) say nothing
// about the picture and would bury a failure's one line; its errors still reach stderr.
void PrintQtErrorsOnly(QtMsgType type, const QMessageLogContext &, const QString &message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
}

int gArgc = 1;
char gName[] = "velinta-cli";
char *gArgv[] = {gName, nullptr};

}  // namespace

TOffscreenApp::TOffscreenApp() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(PrintQtErrorsOnly);
    FApp = std::make_unique<QApplication>(gArgc, gArgv);
}

TOffscreenApp::~TOffscreenApp() = default;

}  // namespace velinta::cli
