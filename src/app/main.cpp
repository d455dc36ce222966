#include <cstdio>

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include "app/app_version.h"
#include "app/channel_chart.h"
#include "app/main_frm.h"
#include "app/screenshot.h"
#include "app/user_dialogs.h"

namespace {

// Without anyone to click the message away, an error goes to stderr.
class TConsoleErrorDialogs : public velinta::TQtUserDialogs {
public:
    void ShowError(QWidget *, const QString &message) override {
        std::fprintf(stderr, "velinta: %s\n", qPrintable(message));
        Failed = true;
    }
    bool Failed = false;
};

}  // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velinta"));
    QApplication::setApplicationVersion(velinta::GetApplicationVersionString());

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Velinta: views recordings of the KVR, UVK and JEX instruments."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("A recording to open (.kvr, .kvrraw, .uvk, .jex)."),
                                 QStringLiteral("[file]"));
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Open the window, save a PNG of it to <path> once it has painted, and quit. "
                       "An error opening the file is printed and ends the program with exit code 1."),
        QStringLiteral("path"));
    parser.addOption(screenshot);
    parser.process(app);

    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        std::fprintf(stderr, "velinta: one file at a time\n");
        return 2;
    }
    const bool screenshotMode = parser.isSet(screenshot);

    std::unique_ptr<velinta::TUserDialogs> dialogs;
    TConsoleErrorDialogs *console = nullptr;
    if (screenshotMode) {
        auto d = std::make_unique<TConsoleErrorDialogs>();
        console = d.get();
        dialogs = std::move(d);
    }
    velinta::TMainFrm MainFrm(std::move(dialogs));

    if (screenshotMode) {
        if (!files.isEmpty() && (!MainFrm.OpenFile(files.front()) || console->Failed)) return 1;
        new velinta::TScreenshotTaker(&MainFrm, MainFrm.Chart1, parser.value(screenshot), &MainFrm);
        MainFrm.show();
        return app.exec();
    }

    MainFrm.show();
    if (!files.isEmpty()) {
        // Once the window is up, so that an error box has a window to sit on.
        const QString file = files.front();
        QTimer::singleShot(0, &MainFrm, [&MainFrm, file] { MainFrm.OpenFile(file); });
    }
    return app.exec();
}
