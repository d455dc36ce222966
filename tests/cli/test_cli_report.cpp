// velinta-cli report: PDF reports of the bundled samples, read back as text with poppler's pdftotext.
#if defined(VELINTA_CLI_RENDER)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/analysis/report_model.h"
#include "support/pdf_tools.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace velinta {
namespace {

namespace fs = std::filesystem;
using test::RunProcess;

// Runs velinta-cli report to write PDFs of the bundled samples, then reads them back through
// pdftotext and pdfimages helpers. The tests check the header facts, the statistics table over
// chosen ranges, level-line rows driven by a settings file, and refusals. Every run goes through
// Run, which starts the command via /bin/sh in a private working folder, with XDG_CONFIG_HOME
// pointing at a second private folder. A settings file therefore only takes part when a test
// writes one itself. Level-line durations are checked against the exceed subcommand and formatted
// with ReportDurationText.
const std::string kCli = std::string(VELINTA_BIN_DIR) + "/velinta-cli";
const std::string kSamples = std::string(VELINTA_SOURCE_DIR) + "/samples/";

class CliReport : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP in SetUp skips the test body, so tests never fail merely because
        // poppler-utils are absent.
        if (!test::HavePdfTools()) GTEST_SKIP() << "poppler-utils (pdftotext, pdfimages) missing";
    }

    std::string Path(const std::string &name) const { return dir_.File(name); }

    // Runs the command in a folder of its own with a settings folder of its own, so that no
    // settings of the user's take part, and with `settings` as its settings file when given.
    test::ProcessResult Run(const std::vector<std::string> &args, const std::string &settings = "") {
        // The file goes into work_, the folder the command runs in. It stays there for later Run
        // calls in the same test, and the second Report of the level-line test overwrites it. An
        // empty string writes nothing.
        if (!settings.empty()) std::ofstream(work_.File("TALWENKO.ini")) << settings;
        // Each argument below is wrapped in single quotes for the shell. exec replaces the shell,
        // so the exit code and output seen are the CLI's own.
        std::string command = "cd '" + work_.Path() + "' && XDG_CONFIG_HOME='" + config_.Path() + "' exec";
        for (const std::string &a : args) command += " '" + a + "'";
        return RunProcess({"/bin/sh", "-c", command});
    }

    // The report's text as pdftotext reads it, or "" after a failure reported here.
    std::string Report(std::vector<std::string> args, const std::string &settings = "") {
        // After the binary and "report" are prepended, args[3] is the output PDF that PdfText
        // reads.
        args.insert(args.begin(), {kCli, "report"});
        const auto r = Run(args, settings);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "") << "a report made is no news";
        return test::PdfText(args[3]);
    }

    test::TTempDir dir_;
    test::TTempDir work_;
    test::TTempDir config_;
};

// The words of the first line whose first words are `first`; none when there is no such line.
std::vector<std::string> RowOf(const std::string &text, const std::vector<std::string> &first) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        if (words.size() >= first.size() && std::equal(first.begin(), first.end(), words.begin())) return words;
    }
    return {};
}

bool Contains(const std::vector<std::string> &words, const std::string &word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// On failure, prints the missing part and the whole extracted text, since pdftotext layout decides
// what a substring match can see.
#define EXPECT_HAS(text, part) \
    EXPECT_NE((text).find(part), std::string::npos) << "no \"" << (part) << "\" in\n" << (text)

// Every expected string must be an exact substring of pdftotext output. Spacing, separators and
// the Cyrillic unit letters in channel names must therefore match what the report writes.
TEST_F(CliReport, EverySampleReportsItsFactsAndStatisticsAsTextAndItsChartAsPaths) {
    struct Sample {
        const char *file;
        const char *instrument;
        const char *start;
        const char *duration;
        const char *period;
        std::vector<const char *> channels;
    };
    const Sample samples[] = {
        {"recording.jex", "JEX", "24.12.2023 09:15:30", "2:00:00", "1 с", {"Ur [В]", "Us [В]"}},
        {"kvr-two-channels.kvr", "КВР", "15.05.2025 10:20:00", "0:19:59", "1 с", {"Uк1 [В]", "Uк2 [В]"}},
        {"kvr-fast-one-channel.kvrraw", "КВР", "03.11.2026 08:05:00", "0:00:00.600", "0.0003 с", {"Uк1 [В]"}},
        {"uvk-recording.uvk", "УВК", "нет даты", "0:29:55", "5 с", {"Uпп [В]", "Uтз [В]", "Iп [А]"}},
    };
    for (const Sample &s : samples) {
        SCOPED_TRACE(s.file);
        const std::string pdf = Path(std::string(s.file) + ".pdf");
        const std::string text = Report({kSamples + s.file, pdf});
        EXPECT_HAS(text, s.file);
        EXPECT_HAS(text, "Велинта V");
        EXPECT_HAS(text, std::string("Прибор: ") + s.instrument);
        EXPECT_HAS(text, std::string("Начало: ") + s.start);
        EXPECT_HAS(text, std::string("Длительность: ") + s.duration);
        EXPECT_HAS(text, std::string("Период отсчетов: ") + s.period);
        EXPECT_HAS(text, "Статистика в интервале");
        for (const char *c : s.channels) EXPECT_HAS(text, c);
        // No level lines without settings that show them.
        EXPECT_EQ(text.find("Визиры"), std::string::npos) << text;
        // PdfImages lists raster images embedded in the PDF. An empty list means the chart was
        // drawn as vector paths.
        EXPECT_EQ(test::PdfImages(pdf), std::vector<std::string>{}) << "the chart is drawn, not pasted in";
    }
}

// recording.jex holds 7200 samples one second apart, starting 09:15:30. For example, --from 600
// --to 1200 takes the samples at 600 s through 1200 s inclusive: that is 601 samples, starting
// 09:15:30 + 600 s = 09:25:30. A --to past the end, as 99999 is, stops at the last sample, so 7100
// onward gives 100 samples.
TEST_F(CliReport, StatisticsRowOfEachChannelOverTheRangeAsked) {
    const std::string jex = kSamples + "recording.jex";
    struct Case {
        std::vector<std::string> options;
        const char *interval;
        const char *samples;
    };
    const Case cases[] = {
        {{}, "24.12 09:15:30 – 24.12 11:15:29 (1:59:59)", "7200 из 7200"},
        {{"--from", "600", "--to", "1200"}, "24.12 09:25:30 – 24.12 09:35:30 (0:10:00)", "601 из 7200"},
        {{"--from", "7000"}, "24.12 11:12:10 – 24.12 11:15:29 (0:03:19)", "200 из 7200"},
        // A comma as a comma locale writes it; the end beyond the record is the record's end.
        {{"--to", "59,5"}, "24.12 09:15:30 – 24.12 09:16:29 (0:01:00)", "60 из 7200"},
        {{"--from", "7100", "--to", "99999"}, "24.12 11:13:50 – 24.12 11:15:29 (0:01:39)", "100 из 7200"},
    };
    std::vector<std::string> rows;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.interval);
        std::vector<std::string> args = {jex, Path("range.pdf")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const std::string text = Report(args);
        EXPECT_HAS(text, std::string("Интервал: ") + c.interval);
        EXPECT_HAS(text, std::string("Отсчетов в интервале: ") + c.samples);
        // The header and the row of each channel, its numbers as the window's statistics row writes them.
        const std::size_t header = text.find("Канал");
        ASSERT_NE(header, std::string::npos) << text;
        const std::size_t ur = text.find("Ur [В]", header);
        ASSERT_NE(ur, std::string::npos) << text;
        EXPECT_HAS(text.substr(header, ur - header), "min");
        // Cuts the Ur row from its label to the end of its line and keeps it. Comparing these rows
        // after the loop shows that the statistics follow the range.
        rows.push_back(text.substr(ur, text.find('\n', ur) - ur));
        EXPECT_NE(text.find("Us [В]", ur), std::string::npos) << text;
    }
    // Each range has statistics of its own.
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_NE(rows[i], rows[0]) << rows[i];
}

TEST_F(CliReport, LevelLinesTheSettingsShowWithTheirTimeBeyond) {
    const std::string jex = kSamples + "recording.jex";
    // The time channel 1 spent above 50 V and below -50 V, as `exceed` reports it.
    const auto seconds = [&](const std::string &level, const char *key) {
        const auto r = RunProcess({kCli, "exceed", jex, "--level", level});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const std::size_t at = r.out.find(std::string("\"") + key + "\":");
        EXPECT_NE(at, std::string::npos) << r.out;
        return std::strtod(r.out.c_str() + at + std::string(key).size() + 3, nullptr);
    };
    const double above = seconds("50", "above_s");
    const double below = seconds("-50", "below_s");
    // Both durations must exceed a minute, so the report rows compare against real, non-trivial
    // times.
    ASSERT_GT(above, 60);
    ASSERT_GT(below, 60);

    // Three level lines are set: 50 and -50 shown, and 0.5 hidden. Viziers=1 under [General] turns
    // the feature on, while the off case below sets it to 0.
    const std::string settings =
        "[General]\nViziers=1\n[Viziers.0]\nValue=50\nVisible=1\n[Viziers.1]\nValue=-50\nVisible=1\n"
        "[Viziers.2]\nValue=0.5\nVisible=0\n";
    const std::string text = Report({jex, Path("levels.pdf")}, settings);
    EXPECT_HAS(text, "Визиры: время за уровнями в интервале");
    EXPECT_HAS(text, "Выше уровня");
    EXPECT_HAS(text, "Ниже уровня");
    // Rows are found by channel name, level with two decimals, and unit. The row must then contain
    // the duration exactly as ReportDurationText formats it with these arguments.
    const std::vector<std::string> upper = RowOf(text, {"Ur", "50.00", "В"});
    EXPECT_TRUE(Contains(upper, ReportDurationText(above, false, '.'))) << text;
    const std::vector<std::string> lower = RowOf(text, {"Ur", "-50.00", "В"});
    EXPECT_TRUE(Contains(lower, ReportDurationText(below, false, '.'))) << text;
    // A level line the settings hide is not reported.
    EXPECT_TRUE(RowOf(text, {"Us", "0.50", "В"}).empty()) << text;

    // "Визиры" off: no level lines at all.
    const std::string off = Report({jex, Path("off.pdf")}, "[General]\nViziers=0\n[Viziers.0]\nValue=50\nVisible=1\n");
    EXPECT_EQ(off.find("Визиры"), std::string::npos) << off;
}

// Exit 2 is required for each of these: a missing output, extra arguments, a non-PDF output name,
// a --from that is missing, non-numeric or negative, a --to in exponent form, a --from equal to or
// after --to, and --level, which report refuses.
TEST_F(CliReport, UsageErrorsExitTwoAndWriteNothing) {
    const std::string jex = kSamples + "recording.jex";
    const std::string pdf = Path("out.pdf");
    const std::vector<std::vector<std::string>> cases = {
        {},
        {jex},
        {jex, pdf, "extra"},
        {jex, Path("out.png")},
        {jex, Path("pdf")},
        {jex, pdf, "--from"},
        {jex, pdf, "--from", "x"},
        {jex, pdf, "--from", "-1"},
        {jex, pdf, "--to", "1e3"},
        {jex, pdf, "--from", "10", "--to", "10"},
        {jex, pdf, "--from", "20", "--to", "10"},
        {jex, pdf, "--level", "5"},
    };
    for (const auto &tail : cases) {
        std::vector<std::string> args = {kCli, "report"};
        args.insert(args.end(), tail.begin(), tail.end());
        std::string shown;
        for (const auto &a : tail) shown += a + " ";
        SCOPED_TRACE(shown);
        const auto r = Run(args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find("Usage: velinta-cli report"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(pdf));
    }
}

// Each case must exit 1 with its message on one line and leave no output file. --from 7200 lies
// past the last sample, at 7199 s, so the range is empty. That is a failure, unlike a reversed
// range, which is a usage error.
TEST_F(CliReport, FailuresExitOneWithTheirMessageOnOneLine) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
        std::string message;
    };
    const std::string jex = kSamples + "recording.jex";
    const Case cases[] = {
        {{Path("missing.jex")}, Path("out.pdf"), "missing.jex"},
        {{jex}, Path("no-such-folder/out.pdf"), "Cannot create file"},
        {{jex, "--from", "7200"}, Path("out.pdf"), "no samples"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        // Rebuilds the command line as input, output, then any remaining options, so cases can
        // list their options after the input alone.
        std::vector<std::string> args = {kCli, "report", c.args[0], c.out};
        args.insert(args.end(), c.args.begin() + 1, c.args.end());
        const auto r = Run(args);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        EXPECT_FALSE(fs::exists(c.out));
    }
}

}  // namespace
}  // namespace velinta
#endif
