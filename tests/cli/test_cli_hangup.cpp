// velinta-cli download against a stand-in that hangs up in the middle, as an unplugged adapter
// does: the command ends at once with the user's text and writes nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/run_process.h"
#include "support/temp_dir.h"
#include "support/xmodem_peer.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using velinta::test::RunProcess;
using velinta::test::TChildProcess;

const std::string kCli = std::string(VELINTA_BIN_DIR) + "/velinta-cli";

// The design is well under a second; the margin is for a loaded machine. Without the report the
// KVR download would wait 5 s for its time-out and the UVK one 60 s.
constexpr auto kLostWithin = 5s;

struct HangUpCase {
    const char *name;
    const char *kind;  // velinta-cli download KIND
    const char *tool;
    std::vector<std::string> options;
};

void PrintTo(const HangUpCase &c, std::ostream *os) { *os << c.name; }

class CliHangUp : public ::testing::TestWithParam<HangUpCase> {
protected:
    velinta::test::TTempDir dir;
};

TEST_P(CliHangUp, DownloadEndsAtOnceWithTheLostConnectionAndWritesNothing) {
    const HangUpCase &c = GetParam();
    std::vector<std::string> argv = {std::string(VELINTA_BIN_DIR) + "/" + c.tool};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    TChildProcess sim = TChildProcess::Tool(argv);
    const std::string port = sim.FirstLine();
    ASSERT_FALSE(port.empty());
    const std::string out = dir.File("got");
    const auto start = std::chrono::steady_clock::now();
    const auto r = RunProcess({kCli, "download", c.kind, port, out}, 60s);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kLostWithin);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // Progress lines come first; the failure is the last line.
    EXPECT_EQ(r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1), "Связь с прибором потеряна.\n") << r.err;
    EXPECT_NE(r.err.find(" из "), std::string::npos) << "the device went before the download was under way";
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(sim.WaitExit(5s), std::optional<int>(0)) << "the stand-in did not hang up and leave";
}

INSTANTIATE_TEST_SUITE_P(
    Instruments, CliHangUp,
    ::testing::Values(HangUpCase{"KVR", "kvr", "kvr-sim", {"--words", "1000", "--hangup-after-blocks", "2"}},
                      HangUpCase{"UVK", "uvk", "uvk-sim", {"--records", "40", "--hangup-after-packets", "3"}}),
    [](const ::testing::TestParamInfo<HangUpCase> &info) { return std::string(info.param.name); });

}  // namespace
