#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QCommandLineParser>
#include <QTime>

#include "app/app_version.h"
#include "app/channel_chart.h"
#include "app/console_dialogs.h"
#include "app/device_menu.h"
#include "app/file_name.h"
#include "app/main_frm.h"
#include "app/qt_translation.h"
#include "app/screenshot.h"
#include "app/startup_open.h"
#include "app/user_dialogs.h"
#include "core/common/atomic_file.h"

namespace {

// The options are read before the GUI starts, so that --help, --version and
// a mistyped option work without a display.
struct TOptions {
    QCommandLineParser Parser;
    QCommandLineOption Help{QStringList{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Show this help and quit.")};
    QCommandLineOption Version{QStringList{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Show the version and quit.")};
    QCommandLineOption Verbose{
        QStringLiteral("verbose"),
        QStringLiteral("Write every line of the instruments' exchanges to stderr, time-stamped.")};
    QCommandLineOption Screenshot{
        QStringLiteral("screenshot"),
        QStringLiteral("Open the window, save a PNG of it to <path> once it has painted, and quit. "
                       "An error opening the file is printed and ends the program with exit code 1."),
        QStringLiteral("path")};

    TOptions() {
        Parser.setApplicationDescription(
            QStringLiteral("Velinta: views recordings of the KVR, UVK and JEX instruments."));
        Parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        Parser.addOption(Help);
        Parser.addOption(Version);
        Parser.addOption(Verbose);
        Parser.addOption(Screenshot);
        // Qt's own options, which QApplication takes from the command line later.
        for (const char *name : {"platform", "style", "stylesheet", "display", "geometry", "qwindowgeometry"}) {
            QCommandLineOption qtOption(QString::fromLatin1(name), QString(), QStringLiteral("value"));
            qtOption.setFlags(QCommandLineOption::HiddenFromHelp);
            Parser.addOption(qtOption);
        }
        Parser.addPositionalArgument(QStringLiteral("file"),
                                     QStringLiteral("A recording to open (.kvr, .kvrraw, .uvk, .jex)."),
                                     QStringLiteral("[file]"));
    }
};

// Qt aborts without a screen to open; a user who started the window from a bare console gets a
// sentence instead. A platform named on the command line or in QT_QPA_PLATFORM is Qt's to try.
bool HasDisplay(const QCommandLineParser &parser) {
    if (parser.isSet(QStringLiteral("platform")) || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           parser.isSet(QStringLiteral("display"));
}

QStringList Arguments(int argc, char *argv[]) {
    QStringList out;
    for (int i = 0; i < argc; ++i) out << QString::fromLocal8Bit(argv[i]);
    return out;
}

}  // namespace

int main(int argc, char *argv[]) {
    TOptions options;
    QCommandLineParser &parser = options.Parser;
    if (!parser.parse(Arguments(argc, argv))) {
        std::fprintf(stderr, "velinta: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(options.Help)) {
        std::fputs(
            qPrintable(parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("velinta"))),
            stdout);
        return 0;
    }
    if (parser.isSet(options.Version)) {
        std::printf("velinta %s\n", qPrintable(velinta::GetApplicationVersionString()));
        return 0;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        std::fprintf(stderr, "velinta: one file at a time\n");
        return 2;
    }
    const bool screenshotMode = parser.isSet(options.Screenshot);
    // File names as the bytes given: Qt's text would lose a byte that starts no character.
    const velinta::TFileName file =
        files.isEmpty() ? velinta::TFileName() : velinta::RawArgument(argc, argv, files.front());
    if (!HasDisplay(parser)) {
        std::fputs(
            "velinta: нет дисплея (DISPLAY и WAYLAND_DISPLAY не заданы); для работы без экрана есть velinta-cli\n",
            stderr);
        return 1;
    }

    // An interrupted save leaves no half-written temporary file behind.
    velinta::TTemporaryFiles::RemoveOnFatalSignals();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velinta"));
    QApplication::setApplicationVersion(velinta::GetApplicationVersionString());
    velinta::InstallRussianQtTranslation(app);

    std::unique_ptr<velinta::TUserDialogs> dialogs;
    velinta::TConsoleErrorDialogs *console = nullptr;
    if (screenshotMode) {
        auto d = std::make_unique<velinta::TConsoleErrorDialogs>(QStringLiteral("velinta: "));
        console = d.get();
        dialogs = std::move(d);
    }
    auto window = std::make_unique<velinta::TMainFrm>(std::move(dialogs));
    velinta::TMainFrm &MainFrm = *window;
    if (parser.isSet(options.Verbose)) {
        MainFrm.LogSink = [](const QString &line) {
            std::fprintf(stderr, "%s %s\n", qPrintable(QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz"))),
                         qPrintable(line));
        };
    }

    const int code = [&] {
        if (screenshotMode) {
            if (!files.isEmpty() && (!MainFrm.OpenFile(file) || console->Failed)) return 1;
            new velinta::TScreenshotTaker(&MainFrm, MainFrm.ChannelChart,
                                          velinta::RawArgument(argc, argv, parser.value(options.Screenshot)), &MainFrm);
            MainFrm.show();
            return app.exec();
        }
        if (!files.isEmpty()) new velinta::TOpenAfterFirstPaint(MainFrm, file);
        MainFrm.show();
        return app.exec();
    }();
    // The settings were written as the window closed; its ports are closed once it has gone. A
    // port scan still running cannot be cut short and may take a second on a busy system: rather
    // than wait for it (or let it run into the libraries' teardown), the program ends here.
    window.reset();
    if (velinta::TDeviceMenu::ScansRunning() > 0) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
