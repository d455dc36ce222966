// velinta-cli download kvr / program against the kvr-sim stand-in over a pty.
#include <gtest/gtest.h>

#include <ostream>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/common/memory_stream.h"
#include "support/pty.h"
#include "support/run_process.h"
#include "support/stand_in.h"
#include "support/temp_dir.h"

namespace {

using velinta::Bytes;
using velinta::test::RunProcess;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kCli = std::string(VELINTA_BIN_DIR) + "/velinta-cli";

// kvr-sim as a child process: the first line it prints is the port to open.
class KvrSim : public velinta::test::TStandIn {
public:
    explicit KvrSim(std::vector<std::string> options) : TStandIn("kvr-sim", std::move(options)) {}
};

// Appends a 16-bit word, low byte first.
void PutWord(Bytes &b, std::uint16_t w) {
    b.push_back(static_cast<std::uint8_t>(w & 0xFF));
    b.push_back(static_cast<std::uint8_t>(w >> 8));
}

// A two-channel raw recording of 700 words (3 blocks) with charge samples and
// one date mark; `checksumDelta` spoils the header checksum.
Bytes RawRecording(std::uint8_t checksumDelta = 0) {
    // 17 header bytes plus 700 two-byte words is 1417 bytes, the total in the download's progress
    // lines.
    const std::uint32_t words = 700;
    Bytes raw(17, 0);
    // The word count is stored low byte first at offsets 1 and 2.
    raw[1] = static_cast<std::uint8_t>(words & 0xFF);
    raw[2] = static_cast<std::uint8_t>(words >> 8);
    raw[5] = 0xB1;  // 1 s, two channels, 10 V, fixed
    raw[10] = 0x30;
    raw[11] = 0x12;
    raw[12] = 0x15;
    raw[13] = 0x08;
    raw[15] = 0x07;
    // Byte 16 is the 8-bit sum of bytes 0 to 15, wrapping at 256. A checksumDelta of 1 makes it
    // one too large.
    std::uint8_t sum = 0;
    for (int i = 0; i < 16; ++i) sum = static_cast<std::uint8_t>(sum + raw[i]);
    raw[16] = static_cast<std::uint8_t>(sum + checksumDelta);
    // k counts words, not loop turns. The mark branch writes three words and moves k by 3, so
    // exactly 700 words are written.
    for (std::uint32_t k = 0; k < words;) {
        // 400 % 9 is 4, so the mark does not land on a charge-sample slot.
        if (k == 400) {
            PutWord(raw, 0x4000 | 0x1000 | 600);  // sample, then a mark: 13:45 on 15 August
            PutWord(raw, 0x1345);
            PutWord(raw, 0x0815);
            k += 3;
        } else if (k % 9 == 8) {
            // Every ninth word (k = 8, 17, 26, …) has the top bit set and a value from 500 to 549.
            PutWord(raw, static_cast<std::uint16_t>(0x8000 | (500 + k % 50)));
            ++k;
        } else {
            // The other words have bit 0x1000 set and a value below 1024 from (k × 13) % 1024.
            PutWord(raw, static_cast<std::uint16_t>(0x1000 | ((k * 13) % 1024)));
            ++k;
        }
    }
    return raw;
}

class CliKvr : public ::testing::Test {
protected:
    std::string Path(const std::string &name) const { return FDir.File(name); }
    velinta::test::TTempDir FDir;
};

TEST_F(CliKvr, DownloadWritesTheKvrImageOfWhatTheLoggerSent) {
    const std::string raw = Path("sent.kvrraw");
    velinta::WriteFileAtomic(raw, RawRecording());
    KvrSim sim({"--input", raw});
    ASSERT_FALSE(sim.Path().empty());
    const std::string out = Path("got.kvr");
    const auto r = RunProcess({kCli, "download", "kvr", sim.Path(), out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // After the 17 header bytes the figures grow by 512 bytes a block, and the last block brings
    // the rest: 529, 1041, then 1417.
    EXPECT_NE(r.err.find("529 из 1417\n1041 из 1417\n1417 из 1417\n"), std::string::npos) << r.err;
    EXPECT_NE(sim.Output("download: done").find("block 3/3: answer 00"), std::string::npos);

    const auto info = RunProcess({kCli, "info", out});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("\"loader\":\"KVR\""), std::string::npos) << info.out;
    // The .kvr image shows the same values as the raw stream it was made from.
    ASSERT_EQ(RunProcess({kCli, "export", "--decimal-separator", ".", raw, Path("sent.csv")}).exitCode, 0);
    ASSERT_EQ(RunProcess({kCli, "export", "--decimal-separator", ".", out, Path("got.csv")}).exitCode, 0);
    const Bytes sent = velinta::ReadWholeFile(Path("sent.csv"));
    EXPECT_GT(sent.size(), 1000u);
    // The two exports, of the raw stream and of the downloaded image, must match byte for byte.
    // The size check keeps two empty exports from passing.
    EXPECT_EQ(velinta::ReadWholeFile(Path("got.csv")), sent);
}

TEST_F(CliKvr, CorruptBlockIsAnsweredFFAndTheDownloadGoesOn) {
    // 300 words make two blocks, and the first is sent spoiled.
    KvrSim sim({"--words", "300", "--corrupt-block", "1"});
    const std::string out = Path("got.kvr");
    const auto r = RunProcess({kCli, "download", "kvr", sim.Path(), out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string log = sim.Output("download: done");
    // The bad block is answered FF and the second still gets 00, so a bad block does not end the
    // download.
    EXPECT_NE(log.find("block 1/2 (corrupted): answer FF"), std::string::npos) << log;
    EXPECT_NE(log.find("block 2/2: answer 00"), std::string::npos) << log;
    const auto info = RunProcess({kCli, "info", out});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("\"po2_samples\":"), std::string::npos);
}

TEST_F(CliKvr, ADownloadRightAfterAClientDiedInTheMiddleOfOneSucceeds) {
    // 6000 words: 24 blocks, a few seconds over the pty, so the first client dies halfway.
    KvrSim sim({"--words", "6000"});
    ASSERT_FALSE(sim.Path().empty());
    // The 1200 ms limit kills the client mid-transfer, and RunProcess reports such a kill as exit
    // code -1.
    const auto killed = RunProcess({kCli, "download", "kvr", sim.Path(), Path("first.kvr")}, 1200ms);
    ASSERT_EQ(killed.exitCode, -1) << "the first download was to be killed halfway: " << killed.err;
    // Block 3 had been acknowledged, so the transfer was under way when the client died.
    EXPECT_NE(sim.Output("block 3/24").find("block 3/24: answer 00"), std::string::npos);

    std::this_thread::sleep_for(200ms);
    const auto r = RunProcess({kCli, "download", "kvr", sim.Path(), Path("second.kvr")}, 30s);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // 12017 is 17 header bytes plus 6000 two-byte words.
    EXPECT_NE(r.err.find("12017 из 12017\n"), std::string::npos) << r.err;
    // The logger abandons the old download for the new request and serves it at once.
    const std::string log = sim.Output("download: done");
    EXPECT_NE(log.find("a new request came instead of an answer, download abandoned"), std::string::npos) << log;
    EXPECT_NE(log.find("block 24/24: answer 00"), std::string::npos) << log;
    EXPECT_EQ(RunProcess({kCli, "info", Path("second.kvr")}).exitCode, 0);
}

struct FailureCase {
    const char *name;
    std::vector<std::string> simOptions;  // empty: no stand-in, the port is as below
    bool holdPort;                        // another program holds the port
    const char *message;
};

void PrintTo(const FailureCase &c, std::ostream *os) { *os << c.name; }

// Takes the folder and Path from CliKvr and the parameter from WithParamInterface.
class CliKvrFailure : public CliKvr, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CliKvrFailure, ExitsOneWithTheUserTextAndWritesNothing) {
    const FailureCase &c = GetParam();
    const std::string raw = Path("bad.kvrraw");
    velinta::WriteFileAtomic(raw, RawRecording(1));
    std::vector<std::string> simOptions = c.simOptions;
    for (auto &o : simOptions) {
        // "BAD" is replaced by the path of the recording with the spoiled checksum, which exists
        // only once the test has written it.
        if (o == "BAD") o = raw;
    }
    std::unique_ptr<KvrSim> sim;
    std::unique_ptr<velinta::test::TPty> pty;
    std::string port = "/dev/ttyKVR-no-such-port";
    int holder = -1;
    if (!simOptions.empty()) {
        sim = std::make_unique<KvrSim>(simOptions);
        port = sim->Path();
    } else if (c.holdPort) {
        pty = std::make_unique<velinta::test::TPty>();
        port = pty->SlavePath();
        // A second open of the pty's slave end, holding an exclusive non-blocking flock, makes the
        // port busy for the CLI.
        holder = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    }
    const std::string out = Path("got.kvr");
    const auto r = RunProcess({kCli, "download", "kvr", port, out});
    // The lock goes with the descriptor, which is closed only after the CLI has run.
    if (holder >= 0) ::close(holder);
    EXPECT_EQ(r.exitCode, 1);
    // Only the first line of stderr is compared with the expected text.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.message) << r.err;
    EXPECT_FALSE(fs::exists(out));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliKvrFailure,
    ::testing::Values(FailureCase{"Silent", {"--silent"}, false, "Превышено время ожидания."},
                      FailureCase{"HeaderChecksum", {"--input", "BAD"}, false, "CRC"},
                      FailureCase{"MissingPort", {}, false, "Ошибка открытия порта, порт не существует."},
                      FailureCase{"BusyPort", {}, true, "Ошибка открытия порта, порт занят."}),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

TEST_F(CliKvr, ProgramSendsTheFrameAndSucceedsOnTheAcknowledgement) {
    KvrSim sim({});
    auto r = RunProcess({kCli, "program", sim.Path(), "--range", "0.1", "--period", "120", "--channels", "2", "--start",
                         "2025-03-15T08:30"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string log = sim.Output("start 15.03 08:30");
    // Clock bytes 3-6 are the computer's time; the start is 15.03.2025 08:30 (2025 mod 4 = 1).
    EXPECT_NE(log.find("program: 00 81 F8 "), std::string::npos) << log;
    EXPECT_NE(log.find(" 30 08 55 03\n"), std::string::npos) << log;
    EXPECT_NE(log.find("program: range 0.1V, period 120s, channels 2, "), std::string::npos) << log;

    // Defaults: automatic range, continuous, one channel, manual start (start = clock).
    r = RunProcess({kCli, "program", sim.Path()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    log = sim.Output("start manual");
    // The 18 characters of "program: 00 90 09 " are skipped. The next 23 are two groups of four
    // two-digit hex bytes, each byte followed by a space.
    const auto at = log.find("program: 00 90 09 ");
    ASSERT_NE(at, std::string::npos) << log;
    const std::string bytes = log.substr(at + 18, 23);  // "mm hh dd MM mm hh dd MM"
    // With a manual start the start fields equal the clock fields, so the first 11 characters
    // match the 11 after the separating space.
    EXPECT_EQ(bytes.substr(0, 11), bytes.substr(12, 11)) << log;
}

TEST_F(CliKvr, ProgramRejectsBadOptionsBeforeTouchingThePort) {
    // The refused values are: a range not offered, a period not offered, three channels, 29
    // February of a non-leap year, a date with a space instead of T, --start without a value, and
    // an unknown option.
    for (const std::vector<std::string> &options : {std::vector<std::string>{"--range", "5"},
                                                    {"--period", "3"},
                                                    {"--channels", "3"},
                                                    {"--start", "2025-02-29T10:00"},
                                                    {"--start", "2025-03-15 08:30"},
                                                    {"--start"},
                                                    {"--colour", "red"}}) {
        std::vector<std::string> argv = {kCli, "program", "/dev/ttyKVR-no-such-port"};
        argv.insert(argv.end(), options.begin(), options.end());
        const auto r = RunProcess(argv);
        // The port does not exist, and opening it fails with exit code 1, so exit code 2 shows the
        // options were refused before the port was opened.
        EXPECT_EQ(r.exitCode, 2) << options[0] << ": " << r.err;
    }
    // The messages and the usage line name every choice.
    const auto range = RunProcess({kCli, "program", "/dev/ttyKVR-no-such-port", "--range", "5"});
    EXPECT_NE(range.err.find("--range must be auto, 100, 10, 1 or 0.1, not "), std::string::npos) << range.err;
    EXPECT_NE(range.err.find("[--range auto|100|10|1|0.1] [--period continuous|0.5|1|2|5|10|20|30|60|120] "),
              std::string::npos)
        << range.err;
    const auto period = RunProcess({kCli, "program", "/dev/ttyKVR-no-such-port", "--period", "3"});
    EXPECT_NE(period.err.find("--period must be continuous, 0.5, 1, 2, 5, 10, 20, 30, 60 or 120, not "),
              std::string::npos)
        << period.err;
}

}  // namespace
