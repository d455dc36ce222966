// velinta-cli ports: the system's ports plus the extra paths of the settings file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/pty.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace {

using velinta::test::RunProcess;

const std::string kCli = std::string(VELINTA_BIN_DIR) + "/velinta-cli";

class CliPortsTest : public ::testing::Test {
protected:
    // Runs "velinta-cli ports" with dir as the current directory (where the settings file lives).
    velinta::test::ProcessResult RunPorts(const std::string &extraArg = "") {
        return RunProcess({"/bin/sh", "-c", "cd '" + dir.Path() + "' && exec '" + kCli + "' ports" + extraArg});
    }

    velinta::test::TTempDir dir;
};

TEST_F(CliPortsTest, ListsTheExtraPortsOfTheSettingsAsPathTabDescription) {
    velinta::test::TPty first;
    velinta::test::TPty second;
    std::ofstream(dir.File("TALWENKO.ini"))
        << "[Ports]\r\nExtra=" << second.SlavePath() << ",/dev/velinta-gone," << first.SlavePath() << "\r\n";
    const auto result = RunPorts();
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::istringstream lines(result.out);
    std::vector<std::string> extras;
    for (std::string line; std::getline(lines, line);) {
        const auto tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << "no TAB in: " << line;
        const std::string path = line.substr(0, tab);
        if (path == first.SlavePath() || path == second.SlavePath()) {
            extras.push_back(path);
            EXPECT_EQ(line.substr(tab + 1), "");
        }
        EXPECT_NE(path, "/dev/velinta-gone");
    }
    // Both ptys, in natural order of their names, whatever order the settings gave.
    std::vector<std::string> expected = {first.SlavePath(), second.SlavePath()};
    std::sort(expected.begin(), expected.end(), [](const std::string &a, const std::string &b) {
        return std::stoi(a.substr(a.rfind('/') + 1)) < std::stoi(b.substr(b.rfind('/') + 1));
    });
    EXPECT_EQ(extras, expected);
}

TEST_F(CliPortsTest, ArgumentsAreAUsageError) {
    const auto result = RunPorts(" extra");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("Usage"), std::string::npos) << result.err;
}

}  // namespace
