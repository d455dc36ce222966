// The program itself, run as a user runs it with --screenshot: it opens the recording, saves the
// window as it painted it and ends, whether or not its first port scan has finished by then.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "support/run_process.h"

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

}  // namespace
}  // namespace velinta
