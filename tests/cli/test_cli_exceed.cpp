// velinta-cli exceed: time beyond levels as JSON, read from real files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_process.h"
#include "support/temp_dir.h"

namespace velinta {
namespace {

using test::RunProcess;

const std::string kCli = std::string(VELINTA_BIN_DIR) + "/velinta-cli";
const std::string kJex = std::string(VELINTA_SOURCE_DIR) + "/samples/recording.jex";

// A UVK text with one record a second: channel 1 and 2 as given, channel 3 zero. The reader
// never takes the last line (a download's filler), so one more follows the records.
std::string UvkText(const std::vector<std::string> &ch1, const std::vector<std::string> &ch2) {
    std::string text = "UVK test\r\n\r\n";
    for (std::size_t i = 0; i < ch1.size(); ++i) {
        text += std::to_string(i + 1) + "\t00:00:00\t" + ch1[i] + "\t" + ch2[i] + "\t0\r\n";
    }
    return text + "filler\r\n";
}

class CliExceed : public ::testing::Test {
protected:
    std::string Write(const std::string &name, const std::string &text) {
        return dir_.Write(name, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    test::TTempDir dir_;
};

TEST_F(CliExceed, TriangleWavesGiveTheirHandComputedCrossings) {
    // 0, 10, 0, 10, 0 in channel 1 and 4, 0, 8, 0, 4 in channel 2, a second apart.
    const std::string file = Write("triangle.uvk", UvkText({"0", "10", "0", "10", "0"}, {"4", "0", "8", "0", "4"}));
    struct Case {
        std::vector<std::string> args;
        std::string json;
    };
    const Case cases[] = {
        {{"--level", "5"},
         R"({"channel":1,"name":"Uпп [В]","span_s":4,"levels":[{"level":5,"above_s":2,"below_s":2,)"
         R"("excursions":[{"start":0.5,"end":1.5,"extreme":10},{"start":2.5,"end":3.5,"extreme":10}],)"
         R"("below_excursions":[{"start":0,"end":0.5,"extreme":0},{"start":1.5,"end":2.5,"extreme":0},)"
         R"({"start":3.5,"end":4,"extreme":0}]}]})"},
        // Channel 2 at 2 and at 6 (typed with a comma): 2 is crossed halfway down each flank
        // from 4 and a quarter of the way up to 8; 6 only near the peak of 8.
        {{"--channel", "2", "--level", "2", "--level", "6,0"},
         R"({"channel":2,"name":"Uтз [В]","span_s":4,"levels":[{"level":2,"above_s":2.5,"below_s":1.5,)"
         R"("excursions":[{"start":0,"end":0.5,"extreme":4},{"start":1.25,"end":2.75,"extreme":8},)"
         R"({"start":3.5,"end":4,"extreme":4}],)"
         R"("below_excursions":[{"start":0.5,"end":1.25,"extreme":0},{"start":2.75,"end":3.5,"extreme":0}]},)"
         R"({"level":6,"above_s":0.5,"below_s":3.5,"excursions":[{"start":1.75,"end":2.25,"extreme":8}],)"
         R"("below_excursions":[{"start":0,"end":1.75,"extreme":0},{"start":2.25,"end":4,"extreme":0}]}]})"},
        // A level the signal reaches only at its samples: touching is no excursion above.
        {{"--level", "10"},
         R"({"channel":1,"name":"Uпп [В]","span_s":4,"levels":[{"level":10,"above_s":0,"below_s":4,)"
         R"("excursions":[],"below_excursions":[{"start":0,"end":1,"extreme":0},{"start":1,"end":3,"extreme":0},)"
         R"({"start":3,"end":4,"extreme":0}]}]})"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> argv = {kCli, "exceed", file};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const auto r = RunProcess(argv);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.json + "\n") << c.args.back();
    }
}

TEST_F(CliExceed, ADatedRecordCountsFromItsFirstSample) {
    // The sample recording spans two hours less a second; every second is above -1000.
    const auto r = RunProcess({kCli, "exceed", kJex, "--level", "-1000"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(R"("span_s":7199,"levels":[{"level":-1000,"above_s":7199,"below_s":0,)"
                         R"("excursions":[{"start":0,"end":7199,)"),
              std::string::npos)
        << r.out;
}

TEST_F(CliExceed, UsageErrorsAndFailures) {
    const std::string file = Write("t.uvk", UvkText({"0", "1"}, {"0", "1"}));
    for (const std::vector<std::string> &args : {std::vector<std::string>{file},
                                                 {file, "--level"},
                                                 {file, "--level", "abc"},
                                                 {file, "--level", "1e3"},
                                                 {file, "--level", "nan"},
                                                 {file, "--level", "1", "--channel", "4"},
                                                 {file, "--level", "1", "--frobnicate"},
                                                 {"--level", "1"},
                                                 {file, file, "--level", "1"}}) {
        std::vector<std::string> argv = {kCli, "exceed"};
        argv.insert(argv.end(), args.begin(), args.end());
        const auto r = RunProcess(argv);
        EXPECT_EQ(r.exitCode, 2) << args.back();
        EXPECT_NE(r.err.find("Usage: velinta-cli exceed FILE --level V"), std::string::npos) << r.err;
    }
    // A JEX recording has no third channel; a missing file cannot be read.
    auto r = RunProcess({kCli, "exceed", kJex, "--level", "1", "--channel", "3"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("channel 3 has no samples"), std::string::npos) << r.err;
    r = RunProcess({kCli, "exceed", dir_.File("missing.jex"), "--level", "1"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("missing.jex"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace velinta
