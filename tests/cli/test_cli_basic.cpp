/*
 * Runs the built command-line programs as child processes and checks their exit codes, standard
 * output and standard error. VELINTA_BIN_DIR and VELINTA_SOURCE_DIR, fixed at compile time, locate
 * the binaries and the sample recordings. Each test gets a temporary folder for the files it
 * writes and the outputs it asks for. Across the tests, 0 is success, 1 a failure to read or save,
 * and 2 a usage error with the usage text on stderr.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/common/memory_stream.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

using velinta::test::RunProcess;
namespace fs = std::filesystem;

namespace {

const std::string kCli = std::string(VELINTA_BIN_DIR) + "/velinta-cli";
const std::string kSamples = std::string(VELINTA_SOURCE_DIR) + "/samples";

class CliBasic : public ::testing::Test {
protected:
    // Paths inside the test's own temporary folder, so outputs of different tests never collide.
    std::string Path(const std::string &name) const { return dir_.File(name); }
    velinta::test::TTempDir dir_;
};

}  // namespace

TEST_F(CliBasic, InfoPrintsOneJsonObjectForAJexRecording) {
    const auto r = RunProcess({kCli, "info", kSamples + "/recording.jex"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The first newline is the last character, so the object sits on exactly one line.
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line";
    for (const char *expected :
         {"\"loader\":\"JEX\"", "\"channels\":[\"Ur [В]\",\"Us [В]\",\"I [А]\"]",
          "\"scales\":[[20,50,100],[1,2.5,5,10],[1]]", "\"samples\":7200", "\"po2_samples\":7200", "\"po3_samples\":0",
          "\"duration\":[2,0,0]", "\"meta_bytes\":0", "\"modified\":false", "\"default_ext\":\"\"", "\"filter\":\"\"",
          "\"time_first\":45284.385763888888"}) {
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << " in " << r.out;
    }
}

// A file without a single record is a recording all the same: no samples, no times, no error.
TEST_F(CliBasic, InfoOfAnEmptyJexHasNullTimes) {
    // A 98-byte header and nothing after it.
    velinta::Bytes header(98, 0);
    header[10] = 0x01;
    header[11] = 0x01;
    const std::string jex = Path("empty.jex");
    velinta::WriteFileAtomic(jex, header);
    const std::string uvk = Path("one-byte.uvk");
    // A one-byte UVK file has to come out empty too, with a zero exit.
    velinta::WriteFileAtomic(uvk, velinta::Bytes{'x'});
    for (const std::string &file : {jex, uvk}) {
        const auto r = RunProcess({kCli, "info", file});
        ASSERT_EQ(r.exitCode, 0) << file << ": " << r.err;
        EXPECT_NE(r.out.find("\"samples\":0,"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\"time_first\":null,\"time_last\":null"), std::string::npos) << r.out;
    }
}

TEST_F(CliBasic, ExportWritesCsvWithTheChosenSeparator) {
    velinta::Bytes jex(98, 0);
    jex[10] = 0x01;
    jex[11] = 0x01;
    jex.insert(jex.end(), {0x80, 0x00, 0x00, 0, 0, 0x0F, 0xFF, 0x66, 0, 0});
    const std::string in = Path("two.jex");
    velinta::WriteFileAtomic(in, jex);
    const struct {
        const char *sep;
        const char *expected;
    } cases[] = {{",", "0;1,25;0;\r\n87,548828125;0,75;0;\r\n"}, {".", "0;1.25;0;\r\n87.548828125;0.75;0;\r\n"}};
    for (const auto &c : cases) {
        // The separator is part of the output name, so the second case cannot read the first
        // case's file.
        const std::string out = Path(std::string("out") + c.sep + ".csv");
        const auto r = RunProcess({kCli, "export", "--decimal-separator", c.sep, in, out});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const velinta::Bytes csv = velinta::ReadWholeFile(out);
        EXPECT_EQ(std::string(csv.begin(), csv.end()), c.expected);
    }
}

TEST_F(CliBasic, FailuresAndUsageErrorsHaveTheirExitCodes) {
    velinta::Bytes badDate(98, 0);  // day 0
    const std::string bad = Path("bad.jex");
    velinta::WriteFileAtomic(bad, badDate);

    auto r = RunProcess({kCli, "info", bad});
    EXPECT_EQ(r.exitCode, 1);
    // The error text is compared whole, newline included.
    EXPECT_EQ(r.err, "Invalid argument to date encode\n");

    r = RunProcess({kCli, "info", Path("missing.jex")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("missing.jex"), std::string::npos);

    // A stored recording has nothing to save: exit 1 and no OUT.
    r = RunProcess({kCli, "save", kSamples + "/recording.jex", Path("out.kvr")});
    // Exit 1, and the output file must not exist even partly.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(fs::exists(Path("out.kvr")));

    // Each argument list must fail with 2: no command, an unknown command, a missing file, a
    // missing output, ';' as a separator, and an extra argument.
    for (const std::vector<std::string> &args : {std::vector<std::string>{kCli},
                                                 {kCli, "frobnicate"},
                                                 {kCli, "info"},
                                                 {kCli, "export", "a"},
                                                 {kCli, "export", "--decimal-separator", ";", "a", "b"},
                                                 {kCli, "save", "a", "b", "c"}}) {
        r = RunProcess(args);
        EXPECT_EQ(r.exitCode, 2) << args.back();
        EXPECT_NE(r.err.find("Usage"), std::string::npos) << r.err;
    }
}

// Asked for help, each program prints its usage and nothing else, and succeeds; an unknown option
// is a usage error with the usage on stderr.
TEST_F(CliBasic, EveryProgramPrintsItsUsageOnHelpAndOnAnUnknownOption) {
    // The same help and unknown-option contract is checked for each of the four programs.
    for (const char *tool : {"velinta-cli", "kvr-sim", "uvk-sim", "velinta-samples"}) {
        SCOPED_TRACE(tool);
        const std::string program = std::string(VELINTA_BIN_DIR) + "/" + tool;
        auto r = RunProcess({program, "--help"});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.out.starts_with("Usage:")) << r.out;
        EXPECT_NE(r.out.find(tool), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");

        // On an unknown option nothing goes to stdout.
        r = RunProcess({program, "--no-such-option"});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("Usage:"), std::string::npos) << r.err;
    }
}

TEST_F(CliBasic, TheLocaleDecidesTheCsvSeparatorButNeverTheJson) {
    const std::string in = kSamples + "/recording.jex";
    const std::string out = Path("ru.csv");
    ::setenv("LC_ALL", "ru_RU.UTF-8", 1);
    // The child processes inherit LC_ALL from this process.
    const auto exported = RunProcess({kCli, "export", in, out});
    const auto info = RunProcess({kCli, "info", in});
    ::setenv("LC_ALL", "C.UTF-8", 1);
    // The locale was reset before any ASSERT could return early, so a failure cannot leave the
    // Russian locale to later tests.
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    const velinta::Bytes csv = velinta::ReadWholeFile(out);
    const std::string text(csv.begin(), csv.end());
    // Under the Russian locale the first CSV row uses a comma as the decimal mark.
    EXPECT_EQ(text.substr(0, text.find('\r')), "0;1,12254905700684;0;");
    // The JSON from the same locale keeps the point.
    EXPECT_NE(info.out.find("\"date\":45284.385763888888"), std::string::npos) << info.out;
}
