// velinta-cli spectrum over a small UVK text whose channels hold sines of known frequency and
// amplitude, and its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "support/run_process.h"
#include "support/temp_dir.h"

namespace velinta {
namespace {

using test::RunProcess;

// Builds a 64-record UVK text whose channels hold sines of known frequency, runs velinta-cli
// spectrum on it, and parses the one-line JSON it prints. Two small helpers do the parsing: Number
// and Array find a key by its quoted name and read numbers with strtod. Successful cases check the
// sample count, rate and frequency axis, that the peak bin holds the sine's amplitude, and that
// bin 0 is near zero. Refusals must produce an error line followed by the usage text with exit 2,
// or a user message with exit 1, and never any stdout.
const std::string kCli = std::string(VELINTA_BIN_DIR) + "/velinta-cli";
const std::string kJex = std::string(VELINTA_SOURCE_DIR) + "/samples/recording.jex";

constexpr int kRecords = 64;  // one a second

// A UVK text: a header, a blank line, 64 records, and the last line that is never a record.
// Channel 1: 2 V at 1/8 Hz (bin 8 of 64); channel 2: 0; channel 3: 0.5 A at 1/16 Hz plus 1 A.
std::string WriteUvk(const test::TTempDir &dir) {
    std::string text = "UVK test\r\n\r\n";
    for (int i = 0; i < kRecords; ++i) {
        const double t = i;
        char line[160];
        // Fields are the record number, a time whose seconds wrap at 60, channel 1, a constant 0
        // for channel 2, and channel 3. For example, at i = 2 channel 1 is 2·sin(π/2) = 2, its
        // crest, and at i = 0 channel 3 is 1 + 0.5 = 1.5.
        std::snprintf(line, sizeof line, "%d\t00:00:%02d\t%.6f\t0\t%.6f\r\n", i + 1, i % 60,
                      2 * std::sin(2 * std::numbers::pi * t / 8), 1 + 0.5 * std::cos(2 * std::numbers::pi * t / 16));
        text += line;
    }
    text += "\x1A\x1A\x1A";
    const std::string path = dir.File("sines.uvk");
    // Binary mode keeps the CR LF line ends exactly as written.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// The number after "key": in a one-line JSON object.
std::optional<double> Number(const std::string &json, const std::string &key) {
    // The number starts key.size()+3 characters in, past the two quotes and the colon, so
    // {"samples":64,…} gives 64. A missing key or no digits at that spot yields nullopt, which
    // then fails the EXPECT_EQ against a plain number.
    const std::size_t at = json.find("\"" + key + "\":");
    if (at == std::string::npos) return std::nullopt;
    const char *start = json.c_str() + at + key.size() + 3;
    char *end = nullptr;
    const double v = std::strtod(start, &end);
    if (end == start) return std::nullopt;
    return v;
}

std::vector<double> Array(const std::string &json, const std::string &key) {
    std::vector<double> out;
    std::size_t at = json.find("\"" + key + "\":[");
    if (at == std::string::npos) return out;
    // The +4 skips the quotes, the colon and the opening bracket. For 64 samples at 1 Hz,
    // "[0,0.015625,…]" reads as {0, 0.015625, …}. Parsing stops at ']', at the end of the string,
    // or at the first token strtod cannot read.
    const char *p = json.c_str() + at + key.size() + 4;
    while (*p != ']' && *p != '\0') {
        char *end = nullptr;
        out.push_back(std::strtod(p, &end));
        if (end == p) break;
        p = *end == ',' ? end + 1 : end;
    }
    return out;
}

class CliSpectrum : public ::testing::Test {
protected:
    // Writing the file in SetUp makes file_ valid before the case tables in the test bodies copy
    // it.
    void SetUp() override { file_ = WriteUvk(dir_); }
    test::TTempDir dir_;
    std::string file_;
};

// The bin width is rate/samples. At 64 samples and 1 Hz that is 1/64 Hz, so 0.125 Hz is bin 8 and
// channel 3's 1/16 Hz is bin 4. In the max-points case, 32 averages at 0.5 Hz keep the same 1/64
// Hz width, so the peak stays at bin 8.
TEST_F(CliSpectrum, PrintsTheSpectrumOfAChannelWithItsPeak) {
    struct Case {
        std::vector<std::string> options;
        int channel;
        int samples;
        double rate, peakHz, peakAmplitude;
        int averaged;
    };
    const Case cases[] = {
        {{}, 1, 64, 1, 0.125, 2, 1},
        {{"--channel", "3"}, 3, 64, 1, 0.0625, 0.5, 1},
        // 32 records from 16 s to 47 s: bin 4 of 32.
        {{"--from", "16", "--to", "47"}, 1, 32, 1, 0.125, 2, 1},
        {{"--from", "16.0", "--to", "47.5", "--channel", "1"}, 1, 32, 1, 0.125, 2, 1},
        // Pairs averaged: 32 points at 0.5 Hz; the averages pass 1/8 Hz with cos(pi / 8) of it,
        // which is divided out again.
        {{"--max-points", "32"}, 1, 32, 0.5, 0.125, 2, 2},
    };
    for (const Case &c : cases) {
        std::vector<std::string> argv = {kCli, "spectrum", file_};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE(testing::PrintToString(c.options));
        const auto r = RunProcess(argv);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // The only newline must be the final character: the whole result is one JSON line.
        EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line";
        // rfind with position 0 can only match at the start, so this checks that the output begins
        // with the channel and then the samples key.
        EXPECT_EQ(r.out.rfind("{\"channel\":" + std::to_string(c.channel) + ",\"samples\":", 0), 0u) << r.out;
        EXPECT_EQ(Number(r.out, "samples"), c.samples);
        EXPECT_EQ(Number(r.out, "averaged"), c.averaged);
        EXPECT_NE(r.out.find("\"resampled\":false"), std::string::npos);
        EXPECT_NEAR(Number(r.out, "sample_rate_hz").value_or(0), c.rate, 1e-9);
        EXPECT_NEAR(Number(r.out, "peak_hz").value_or(0), c.peakHz, 1e-6);
        EXPECT_NEAR(Number(r.out, "peak_amplitude").value_or(0), c.peakAmplitude, 0.01 * c.peakAmplitude);
        const std::vector<double> f = Array(r.out, "frequency_hz");
        const std::vector<double> a = Array(r.out, "amplitude");
        // A real spectrum of N samples has N/2+1 bins, from 0 Hz to half the rate inclusive. For
        // 64 samples that is 33 bins.
        ASSERT_EQ(f.size(), static_cast<std::size_t>(c.samples / 2 + 1));
        ASSERT_EQ(a.size(), f.size());
        for (std::size_t k = 0; k < f.size(); ++k) EXPECT_NEAR(f[k], k * c.rate / c.samples, 1e-9);
        // The peak bin reads the amplitude; the mean (1 A on channel 3) is gone from bin 0.
        const std::size_t peak = static_cast<std::size_t>(std::lround(c.peakHz / (c.rate / c.samples)));
        EXPECT_NEAR(a[peak], c.peakAmplitude, 0.01 * c.peakAmplitude);
        EXPECT_LT(a[0], 1e-3);
    }
}

// Channel 4 is a usage error, while an empty channel is a failure: recording.jex lacks a third
// channel. The range 10 to 12 s covers records 10, 11 and 12, three samples, one short of the
// minimum of four.
TEST_F(CliSpectrum, RefusesWhatGivesNoSpectrumWithTheWindowsWords) {
    struct Case {
        std::vector<std::string> args;  // after "spectrum"
        int exitCode;
        std::string err;
    };
    const Case cases[] = {
        {{file_, "--channel", "4"}, 2, "--channel must be 1, 2 or 3"},
        {{file_, "--channel"}, 2, "--channel needs a value"},
        {{file_, "--from", "abc"}, 2, "--from must be seconds from the first sample, not 'abc'"},
        {{file_, "--from", "10", "--to", "5"}, 2, "--from must not come after --to"},
        {{file_, "--max-points", "7"}, 2, "--max-points must be a whole number of at least 8, not '7'"},
        {{file_, "--window", "hann"}, 2, "unknown option --window"},
        {{}, 2, "expected exactly one FILE"},
        {{kJex, "--channel", "3"}, 1, "В канале 3 нет отсчетов.\n"},
        {{file_, "--from", "100", "--to", "200"}, 1, "В диапазоне нет отсчетов.\n"},
        {{file_, "--from", "10", "--to", "12"}, 1, "В диапазоне меньше 4 отсчетов: спектр не построить.\n"},
        {{dir_.File("missing.uvk")}, 1, "Cannot open file"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> argv = {kCli, "spectrum"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(testing::PrintToString(c.args));
        const auto r = RunProcess(argv);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(r.out, "");
        if (c.exitCode == 2) {
            // A usage error must begin stderr with "velinta-cli: " and its message, followed
            // directly by the usage line.
            EXPECT_EQ(r.err.rfind("velinta-cli: " + c.err + "\nUsage: velinta-cli spectrum FILE", 0), 0u) << r.err;
        } else if (c.err.back() == '\n') {
            // Exit-1 messages written with their final newline must be the entire stderr. The
            // others, such as the open failure, need only appear somewhere in it.
            EXPECT_EQ(r.err, c.err);
        } else {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        }
    }
}

}  // namespace
}  // namespace velinta
