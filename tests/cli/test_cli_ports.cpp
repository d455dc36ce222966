// velinta-cli ports: the system's ports plus the extra paths of the settings file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/pty.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace {

using velinta::test::RunProcess;

const std::string kCli = std::string(VELINTA_BIN_DIR) + "/velinta-cli";

class CliPortsTest : public ::testing::Test {
protected:
    // Runs "velinta-cli ports" with dir as the current directory and config as the user's config
    // folder: the settings file is read from the one or the other.
    velinta::test::ProcessResult RunPorts(const std::string &extraArg = "") {
        return RunProcess({"/bin/sh", "-c",
                           "cd '" + dir.Path() + "' && XDG_CONFIG_HOME='" + config.Path() + "' exec '" + kCli +
                               "' ports" + extraArg});
    }
    // The device paths listed.
    static std::vector<std::string> Paths(const std::string &out) {
        std::istringstream lines(out);
        std::vector<std::string> paths;
        for (std::string line; std::getline(lines, line);) paths.push_back(line.substr(0, line.find('\t')));
        return paths;
    }

    velinta::test::TTempDir dir;
    velinta::test::TTempDir config;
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

TEST_F(CliPortsTest, WithoutASettingsFileHereTheOneInTheConfigFolderIsRead) {
    velinta::test::TPty here;
    velinta::test::TPty configured;
    std::filesystem::create_directory(config.File("velinta"));
    std::ofstream(config.File("velinta/TALWENKO.ini")) << "[Ports]\r\nExtra=" << configured.SlavePath() << "\r\n";
    auto result = RunPorts();
    ASSERT_EQ(result.exitCode, 0) << result.err;
    auto paths = Paths(result.out);
    EXPECT_NE(std::find(paths.begin(), paths.end(), configured.SlavePath()), paths.end()) << result.out;
    EXPECT_TRUE(dir.Entries().empty());

    // A file in the current folder takes the place of the other one.
    std::ofstream(dir.File("TALWENKO.ini")) << "[Ports]\r\nExtra=" << here.SlavePath() << "\r\n";
    result = RunPorts();
    ASSERT_EQ(result.exitCode, 0) << result.err;
    paths = Paths(result.out);
    EXPECT_NE(std::find(paths.begin(), paths.end(), here.SlavePath()), paths.end()) << result.out;
    EXPECT_EQ(std::find(paths.begin(), paths.end(), configured.SlavePath()), paths.end()) << result.out;
}

TEST_F(CliPortsTest, ArgumentsAreAUsageError) {
    const auto result = RunPorts(" extra");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("Usage"), std::string::npos) << result.err;
}

}  // namespace
