// velinta-cli download uvk against the uvk-sim stand-in and against lrzsz's
// sx through a relay that damages the line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/common/memory_stream.h"
#include "core/data/jex_data.h"
#include "support/run_process.h"
#include "support/temp_dir.h"
#include "support/xmodem_peer.h"

namespace velinta {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::RunProcess;
using test::TChildProcess;

// Drives velinta-cli download uvk against the uvk-sim tool, which opens a port and prints its path
// as its first line. It also drives it against lrzsz's sx, sending through a TLineRelay between
// two pty pairs that can corrupt a byte or drop an ACK. Received files are compared with the sent
// bytes as PaddedToBlocks extends them. The progress lines the CLI writes to stderr are parsed by
// ParseProgress into count and total pairs. Failure cases must exit 1, end stderr with the user
// message, and leave no output file.
const std::string kCli = std::string(VELINTA_BIN_DIR) + "/velinta-cli";
const std::string kSim = std::string(VELINTA_BIN_DIR) + "/uvk-sim";

// A UVK text in code page 866: "З" is 0x87 and "Ш" 0x98 there.
Bytes UvkText(int records, bool withCount) {
    std::string text = "UVK test\r\n";
    // The record count is written as three digits by cutting the first digit off 1000+records; for
    // example, 40 gives "1040" and then "040". Counts of 1000 or more would not fit this field.
    if (withCount)
        text += "\x87" + std::to_string(1000 + records).substr(1) +
                ",\x98"
                "0002\r\n";
    text += "\r\n";
    for (int i = 0; i < records; ++i) {
        // Each record has five tab-separated fields: number, time and three values. The malformed
        // case below breaks this rule with a three-field record.
        text += std::to_string(i + 1) + "\t00:00:00\t" + std::to_string(200 + i) + ".5\t12.25\t0.75\r\n";
    }
    return Bytes(text.begin(), text.end());
}

// lines holds the text of only the parsed lines, index for index with values.
struct Progress {
    std::vector<std::string> lines;
    // "%d из %d" lines as pairs; a line with the count alone has total -1.
    std::vector<std::pair<long, long>> values;
};

Progress ParseProgress(const std::string &err) {
    Progress p;
    std::istringstream in(err);
    std::string line;
    while (std::getline(in, line)) {
        long a = 0, b = 0;
        int used = 0;
        // %n stores how many characters were consumed. Requiring it to equal the line length
        // rejects lines with anything after the numbers. Spaces in the format match any
        // whitespace, and "из" is matched byte for byte. For example, "0 из 128" gives (0, 128)
        // and "512" gives (512, -1).
        if (std::sscanf(line.c_str(), "%ld из %ld%n", &a, &b, &used) == 2 && used == static_cast<int>(line.size())) {
            p.values.emplace_back(a, b);
        } else if (std::sscanf(line.c_str(), "%ld%n", &a, &used) == 1 && used == static_cast<int>(line.size())) {
            p.values.emplace_back(a, -1);
        } else {
            // Any other stderr line, such as the retry messages, is left out of both vectors.
            continue;
        }
        p.lines.push_back(line);
    }
    return p;
}

class CliUvk : public ::testing::Test {
protected:
    std::string Path(const std::string &name) const { return dir.File(name); }

    test::TTempDir dir;
};

TEST_F(CliUvk, DownloadsFromTheStandInByteForByteWithProgressTotals) {
    const std::string sent = Path("sent.uvk");
    TChildProcess sim = TChildProcess::Tool({kSim, "--records", "40", "--step", "5", "--save", sent});
    // FirstLine is the port path uvk-sim prints. An empty string means the tool did not start, and
    // the test stops there.
    const std::string port = sim.FirstLine();
    ASSERT_FALSE(port.empty());

    const std::string out = Path("got.uvk");
    const auto r = RunProcess({kCli, "download", "uvk", port, out}, 60s);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The received file carries whole-block padding, so the expected bytes are the sent file after
    // PaddedToBlocks.
    EXPECT_EQ(ReadWholeFile(out), test::PaddedToBlocks(ReadWholeFile(sent)));
    EXPECT_EQ(sim.WaitExit(5s), std::optional<int>(0));

    // Before the first block the total of a fresh client is one block; then
    // 40 records announce ceil(40 / 4) * 128 + 128 bytes.
    const Progress p = ParseProgress(r.err);
    ASSERT_GE(p.values.size(), 3u) << r.err;
    EXPECT_EQ(p.lines.front(), "0 из 128");
    EXPECT_EQ(p.values.back().second, 1408);
    // The count never goes back. Once at least one 128-byte block has arrived, every total must be
    // 1408; lines before that may still show the fresh-client total of 128.
    for (std::size_t i = 1; i < p.values.size(); ++i) {
        EXPECT_GE(p.values[i].first, p.values[i - 1].first);
        if (p.values[i].first >= 128) {
            EXPECT_EQ(p.values[i].second, 1408) << p.lines[i];
        }
    }

    TJEXData record;
    // The download must also load as a recording through the loader chosen for its path, giving
    // one entry per record sent.
    record.Load(TJEXData::LoaderFor(out), out);
    EXPECT_EQ(record.po.size(), 40u);
}

TEST_F(CliUvk, AnInstrumentSlowToStartIsShownTryByTry) {
    // The first request goes unanswered: 10 s of waiting that must not read as a hang.
    TChildProcess sim = TChildProcess::Tool({kSim, "--records", "8", "--ignore-requests", "1"});
    const std::string port = sim.FirstLine();
    ASSERT_FALSE(port.empty());
    const auto r = RunProcess({kCli, "download", "uvk", port, Path("got.uvk")}, 60s);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Both try lines must be adjacent and in this order. No "попытка" may follow them, so each try
    // is reported exactly once.
    const std::string tries = "Ожидание ответа прибора: попытка 1 из 16\nОжидание ответа прибора: попытка 2 из 16\n";
    const std::size_t at = r.err.find(tries);
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("попытка", at + tries.size()), std::string::npos) << "once per try: " << r.err;
    // Even after a retry, the first progress line is still the fresh-client total of one block.
    EXPECT_EQ(ParseProgress(r.err).lines.front(), "0 из 128");
}

TEST_F(CliUvk, HeaderWithoutRecordCountShowsTheByteCountAlone) {
    const std::string text = Path("plain.uvk");
    WriteFileAtomic(text, UvkText(30, false));
    TChildProcess sim = TChildProcess::Tool({kSim, "--file", text});
    const std::string port = sim.FirstLine();
    ASSERT_FALSE(port.empty());

    const std::string out = Path("got.uvk");
    const auto r = RunProcess({kCli, "download", "uvk", port, out}, 60s);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadWholeFile(out), test::PaddedToBlocks(UvkText(30, false)));
    const Progress p = ParseProgress(r.err);
    ASSERT_FALSE(p.values.empty()) << r.err;
    bool sawBytesAlone = false;
    for (std::size_t i = 0; i < p.values.size(); ++i) {
        // Lines before the first full block still carry the 128 total, so only later lines must
        // show the count alone, with total -1.
        if (p.values[i].first < 128) continue;
        EXPECT_EQ(p.values[i].second, -1) << p.lines[i];
        sawBytesAlone = true;
    }
    EXPECT_TRUE(sawBytesAlone) << r.err;
}

TEST_F(CliUvk, ReceivesFromLrzszExactlyThroughADamagedLine) {
    if (!test::HaveSx()) GTEST_SKIP() << "lrzsz (sx) is not installed";
    struct Case {
        const char *name;
        test::TLineFaults faults;
    };
    const std::vector<Case> cases = {
        {"clean line", {}},
        // A data byte of the third packet (133 bytes per packet on the line).
        {"packet corrupted once", {.corruptSenderByte = 2 * 133 + 40}},
        {"one ACK lost", {.dropAck = 3}},
    };
    const Bytes file = UvkText(60, true);
    const std::string sent = Path("sent.uvk");
    WriteFileAtomic(sent, file);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::TRawPtyPair senderLine;
        test::TRawPtyPair receiverLine;
        test::TLineRelay relay(senderLine.Master(), receiverLine.Master(), c.faults);
        // sx talks on the sender pty while the CLI opens the receiver pty. Every byte between them
        // passes through the relay, which applies the faults.
        TChildProcess sx = TChildProcess::OnLine(test::SxCommand(sent), senderLine.Slave());

        const std::string out = Path("got.uvk");
        // The loop reuses one output path, so each case first removes the previous file and
        // compares only what this run wrote.
        fs::remove(out);
        const auto r = RunProcess({kCli, "download", "uvk", receiverLine.SlavePath(), out}, 60s);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(ReadWholeFile(out), test::PaddedToBlocks(file));
        EXPECT_EQ(sx.WaitExit(5s), std::optional<int>(0));
        // Only the corruption case expects exactly one NAK. The lost-ACK case is judged by the
        // exact file and sx's clean exit alone.
        if (c.faults.corruptSenderByte != test::TLineFaults::kNone) {
            EXPECT_EQ(relay.NaksSeen(), 1);
        }
    }
}

TEST_F(CliUvk, StandInSpeaksXmodemThatLrzszUnderstands) {
    if (!test::HaveSx()) GTEST_SKIP() << "lrzsz is not installed";
    const std::string sent = Path("sent.uvk");
    TChildProcess sim = TChildProcess::Tool({kSim, "--records", "30", "--save", sent});
    const std::string port = sim.FirstLine();
    ASSERT_FALSE(port.empty());
    const int line = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(line, 0);
    // Unrestricted: rx writes outside its working folder only when told so.
    const std::string out = Path("rx.uvk");
    // rx is given the open line as its terminal. The test's own descriptor is closed right after,
    // leaving the line to rx.
    TChildProcess rx = TChildProcess::OnLine({"rx", "--unrestrict", "--xmodem", "--with-crc", "-q", out}, line);
    ::close(line);
    // rx's acknowledgement of the EOT sometimes never reaches the line as it
    // exits, so the stand-in's own ending is not checked here.
    EXPECT_EQ(rx.WaitExit(30s), std::optional<int>(0));
    EXPECT_EQ(ReadWholeFile(out), test::PaddedToBlocks(ReadWholeFile(sent)));
}

struct FailureCase {
    const char *name;
    enum { kMissing, kBusy, kMalformed } kind;
    const char *message;
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const FailureCase &c, std::ostream *os) { *os << c.name; }

class CliUvkFailure : public CliUvk, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CliUvkFailure, ExitsOneWithTheUserTextAndWritesNothing) {
    const FailureCase &c = GetParam();
    std::unique_ptr<TChildProcess> sim;
    std::unique_ptr<test::TRawPtyPair> pty;
    // A path that does not exist is what kMissing relies on. The other kinds replace it with a
    // real port.
    std::string port = "/dev/ttyUVK-no-such-port";
    int holder = -1;
    if (c.kind == FailureCase::kMalformed) {
        // A record with three fields where five are needed.
        const std::string bad = Path("bad.uvk");
        const std::string text = "UVK\r\n\r\n1\t2\t3\r\n2\t3\t4\t5\t6\r\n";
        WriteFileAtomic(bad, Bytes(text.begin(), text.end()));
        sim = std::make_unique<TChildProcess>(TChildProcess::Tool({kSim, "--file", bad}));
        port = sim->FirstLine();
    } else if (c.kind == FailureCase::kBusy) {
        pty = std::make_unique<test::TRawPtyPair>();
        port = pty->SlavePath();
        // Holds the pty open under an exclusive, non-blocking flock for the whole run. The CLI
        // must then report the port as busy; the lock is released when holder is closed after the
        // run.
        holder = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    }
    const std::string out = Path("got.uvk");
    const auto r = RunProcess({kCli, "download", "uvk", port, out}, 60s);
    if (holder >= 0) ::close(holder);
    EXPECT_EQ(r.exitCode, 1);
    // rfind from size()-2 skips the final newline and finds the one before the last line, so the
    // substring is that last line. If stderr is a single line, rfind gives npos, npos+1 wraps to
    // 0, and the whole output is compared.
    EXPECT_EQ(r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1), std::string(c.message) + "\n") << r.err;
    EXPECT_FALSE(fs::exists(out));
}

// The lambda names each instantiated test after its case's name field, for example
// Cases/CliUvkFailure.BusyPort/….
INSTANTIATE_TEST_SUITE_P(
    Cases, CliUvkFailure,
    ::testing::Values(FailureCase{"MissingPort", FailureCase::kMissing, "Ошибка открытия порта, порт не существует."},
                      FailureCase{"BusyPort", FailureCase::kBusy, "Ошибка открытия порта, порт занят."},
                      FailureCase{"MalformedText", FailureCase::kMalformed, "Range check error"}),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

TEST(CliUvkUsage, NeedsPortAndOutput) {
    // Only the port is given, with no output path, so the command must exit 2 with the download
    // uvk usage text.
    const auto r = RunProcess({kCli, "download", "uvk", "/dev/null"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("download uvk PORT OUT"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace velinta
