// velinta-cli export with the options for spreadsheets: header, time column, time range.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/common/memory_stream.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace velinta {
namespace {

using test::RunProcess;

// VELINTA_BIN_DIR and VELINTA_SOURCE_DIR come from the build; the CLI and the sample recordings
// are found through them.
const std::string kCli = std::string(VELINTA_BIN_DIR) + "/velinta-cli";
const std::string kSamples = std::string(VELINTA_SOURCE_DIR) + "/samples";

class CliExportOptions : public ::testing::Test {
protected:
    std::string Path(const std::string &name) const { return dir_.File(name); }
    // Reads the whole output back and copies the bytes into a string unchanged, so CRLF line ends
    // and the UTF-8 header names compare byte for byte.
    static std::string Text(const std::string &file) {
        const Bytes bytes = ReadWholeFile(file);
        return std::string(bytes.begin(), bytes.end());
    }
    test::TTempDir dir_;
};

TEST_F(CliExportOptions, FirstLinesByteForByte) {
    // recording.jex starts at 09:15:30 on 24.12.2023, a sample a second; the UVK sample has no
    // date and a sample every five seconds.
    struct Case {
        std::string file;
        std::vector<std::string> options;
        std::string lines;
    };
    const Case cases[] = {
        {"recording.jex", {}, "0;1.12254905700684;0;\r\n-2.83203125;1.12254905700684;0;\r\n"},
        {"recording.jex",
         {"--header"},
         "Ur [В];Us [В];I [А];\r\n0;1.12254905700684;0;\r\n-2.83203125;1.12254905700684;0;\r\n"},
        {"recording.jex",
         {"--header", "--time", "iso"},
         "Время;Ur [В];Us [В];I [А];\r\n2023-12-24T09:15:30;0;1.12254905700684;0;\r\n"
         "2023-12-24T09:15:31;-2.83203125;1.12254905700684;0;\r\n"},
        {"recording.jex",
         {"--time", "iso", "--from", "3600", "--to", "3601"},
         // Lines 3601 and 3602 of the export without options, behind their times.
         "2023-12-24T10:15:30;5.078125;1.12254905700684;0;\r\n"
         "2023-12-24T10:15:31;7.666015625;1.12254905700684;0;\r\n"},
        {"uvk-recording.uvk",
         {"--header", "--time", "seconds", "--decimal-separator", ","},
         "Время [с];Uпп [В];Uтз [В];Iп "
         "[А];\r\n0;48;0;1,5;\r\n5;48,0250015258789;0,0399999991059303;1,50999999046326;\r\n"},
        {"uvk-recording.uvk", {"--time", "seconds", "--from", "1790", "--to", "2000"}, "1790;"},
    };
    for (const Case &c : cases) {
        // The separator is given before each case's options. The UVK case repeats it with ',' and
        // its expected values use commas, so the later option wins.
        std::vector<std::string> argv = {kCli, "export", "--decimal-separator", "."};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        // Every case writes the same out.csv and replaces the last one. After the loop it holds
        // the output of the final UVK case, which the check below reads.
        const std::string out = Path("out.csv");
        argv.push_back(kSamples + "/" + c.file);
        argv.push_back(out);
        const auto r = RunProcess(argv);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string text = Text(out);
        // Only the first c.lines.size() bytes are compared, so the rest of a long export is not
        // checked here.
        EXPECT_EQ(text.substr(0, c.lines.size()), c.lines) << c.file << " " << c.options.front();
    }
    // The last UVK sample is at 1795 s: the range to 2000 s ends with it.
    const std::string uvk = Text(Path("out.csv"));
    // From 1790 s to 2000 s, with a sample every 5 s, only 1790 and 1795 exist. With no header
    // that is two lines, hence two newlines.
    EXPECT_EQ(std::count(uvk.begin(), uvk.end(), '\n'), 2) << uvk;
}

// What a spreadsheet-like reader makes of it: Python's csv module with the semicolon, the ISO
// times through datetime, the values as floats.
TEST_F(CliExportOptions, PythonsCsvModuleReadsTheTimesAndValues) {
    // The test is skipped, not failed, when the interpreter is not there as an executable.
    if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "python3 is not installed";
    const std::string out = Path("times.csv");
    const auto r = RunProcess({kCli, "export", "--decimal-separator", ".", "--header", "--time", "iso", "--from", "60",
                               "--to", "7000", kSamples + "/recording.jex", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string script = R"(
import csv, datetime, sys
with open(sys.argv[1], newline="", encoding="utf-8") as f:
    rows = list(csv.reader(f, delimiter=";"))
header, rows = rows[0], rows[1:]
assert header == ["Время", "Ur [В]", "Us [В]", "I [А]", ""], header
times = [datetime.datetime.fromisoformat(row[0]) for row in rows]
values = [float(row[1]) for row in rows]
assert all(len(row) == 5 and row[4] == "" for row in rows)
steps = {(b - a).total_seconds() for a, b in zip(times, times[1:])}
print(len(rows), times[0].isoformat(), times[-1].isoformat(), sorted(steps), min(values) < max(values))
)";
    const auto py = RunProcess({"/usr/bin/python3", "-c", script, out});
    ASSERT_EQ(py.exitCode, 0) << py.err;
    // Samples from 60 s to 7000 s at one a second give 7000 - 60 + 1 = 6941 rows. 09:15:30 plus 60
    // s is 09:16:30, and plus 7000 s is 11:12:10. Each line ends with ';', so csv sees a fifth,
    // empty field, which the script's checks expect.
    EXPECT_EQ(py.out, "6941 2023-12-24T09:16:30 2023-12-24T11:12:10 [1.0] True\n");
}

TEST_F(CliExportOptions, UsageErrorsAndARecordWithoutADate) {
    const std::string jex = kSamples + "/recording.jex";
    for (const std::vector<std::string> &options : {std::vector<std::string>{"--time"},
                                                    {"--time", "unix"},
                                                    {"--from", "x"},
                                                    {"--to", "1e3"},
                                                    {"--from", "5", "--to", "4"},
                                                    {"--headers"}}) {
        std::vector<std::string> argv = {kCli, "export"};
        argv.insert(argv.end(), options.begin(), options.end());
        // Cases of one option get no file names, so "--time" is the last argument and has nothing
        // after it to take as its value.
        if (options.size() > 1) {
            argv.push_back(jex);
            argv.push_back(Path("x.csv"));
        }
        const auto r = RunProcess(argv);
        // Exit code 2 with the usage text marks a refused command line. The cases are: a missing
        // or unknown time format, a value that is not a plain number such as 1e3, a range ending
        // before it starts, and an unknown option.
        EXPECT_EQ(r.exitCode, 2) << options.back();
        EXPECT_NE(r.err.find("Usage: velinta-cli export"), std::string::npos) << r.err;
    }
    // A UVK recording has no date: clock times are refused and nothing is written.
    const auto r = RunProcess({kCli, "export", "--time", "iso", kSamples + "/uvk-recording.uvk", Path("u.csv")});
    // A valid command line that cannot be carried out ends with 1, not the usage code 2, and the
    // message points to the seconds format instead.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("has no start date"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--time seconds"), std::string::npos) << r.err;
    // The folder stays empty: neither u.csv nor a temporary file is left.
    EXPECT_TRUE(dir_.Entries().empty());
}

}  // namespace
}  // namespace velinta
