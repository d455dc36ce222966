// The program itself, run as a user runs it with --screenshot: it opens the recording, saves the
// window as it painted it and ends, whether or not its first port scan has finished by then.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "support/run_process.h"
#include "support/temp_dir.h"

namespace velinta {
namespace {

using namespace std::chrono_literals;

TEST(ProgramRun, ScreenshotOfARecordingEndsTheProgram) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string shot = dir.filePath(QStringLiteral("shot.png")).toStdString();
    // Generous: a check that the program ends at all, not of how fast.
    const test::ProcessResult r = test::RunProcess(
        {VELINTA_BIN_DIR "/velinta", "--screenshot", shot, VELINTA_SOURCE_DIR "/samples/recording.jex"}, 60s);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QImage image(QString::fromStdString(shot));
    ASSERT_FALSE(image.isNull());
    // The whole window at its design size at least.
    EXPECT_GE(image.width(), 640);
    EXPECT_GE(image.height(), 480);
}

// Names are bytes: a recording and a picture whose names are no UTF-8 are read and written under
// exactly the bytes given.
TEST(ProgramRun, FileNamesThatAreNoTextOpenAndSaveUnderTheirOwnBytes) {
    // Removed by bytes: a Qt folder could not remove names that are no text.
    test::TTempDir dir;
    const std::string folder = dir.Path() + "/";
    const std::string input = folder + "bad\xff\xfename.jex";
    const std::string shot = folder + "shot\xfe.png";
    {
        std::ifstream in(VELINTA_SOURCE_DIR "/samples/recording.jex", std::ios::binary);
        std::ofstream(input, std::ios::binary) << in.rdbuf();
    }
    const test::ProcessResult r = test::RunProcess({VELINTA_BIN_DIR "/velinta", "--screenshot", shot, input}, 60s);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::ifstream png(shot, std::ios::binary);
    EXPECT_TRUE(png.good()) << "no file under the bytes asked for";
    EXPECT_EQ(dir.Entries().size(), 2u);
}

// Without a screen the window cannot open: a sentence and exit code 1 instead of Qt's abort.
TEST(ProgramRun, WithoutADisplayTheProgramSaysSo) {
    std::map<std::string, std::optional<std::string>> saved;
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char *value = std::getenv(name);
        saved[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
        ::unsetenv(name);
    }
    const test::ProcessResult r = test::RunProcess({VELINTA_BIN_DIR "/velinta"}, 60s);
    for (const auto &[name, value] : saved) {
        if (value) ::setenv(name.c_str(), value->c_str(), 1);
    }
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              "velinta: нет дисплея (DISPLAY и WAYLAND_DISPLAY не заданы); для работы без экрана есть velinta-cli\n");
}

}  // namespace
}  // namespace velinta
