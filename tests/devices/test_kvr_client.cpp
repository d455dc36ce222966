// TKVRClient over a real pseudo-terminal and the Qt event loop; the test
// plays the KVR logger on the master side from a thread of its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <optional>
#include <thread>
#include <tuple>
#include <vector>

#include "core/common/errors.h"
#include "core/data/kvr_header.h"
#include "core/protocol/kvr_frames.h"
#include "devices/kvr_client.h"
#include "serial/com_port.h"
#include "support/chain_handler.h"
#include "support/pty.h"

namespace velinta {
namespace {

using namespace std::chrono_literals;

// One response copied into plain values, so the checks can run after the handler returns. aa and
// bb take BytesReceived and BytesExpected. The error fields stay false, zero or empty when the
// response carries no exception.
struct Report {
    bool done = false;
    std::int32_t aa = 0;
    std::int32_t bb = 0;
    bool hasStream = false;
    Bytes stream;
    std::optional<TKVRHeader> header;
    std::string error;
    bool isPortError = false;
    int portErrorCode = 0;
    bool isCancel = false;
};

// Each pointer of the response is checked for null before use. The exception is classified by
// dynamic_cast: a port error sets isPortError with its ErrorCode, and a cancel sets isCancel.
Report Copy(const TResponse &r) {
    Report c;
    c.done = r.Done;
    c.aa = r.BytesReceived;
    c.bb = r.BytesExpected;
    if (r.Stream != nullptr) {
        c.hasStream = true;
        c.stream = r.Stream->Data();
    }
    if (r.Header != nullptr) c.header = *r.Header;
    if (r.Exception != nullptr) {
        c.error = r.Exception->what();
        if (const auto *port = dynamic_cast<const EComPortError *>(r.Exception)) {
            c.isPortError = true;
            c.portErrorCode = port->ErrorCode;
        }
        c.isCancel = dynamic_cast<const ECancelException *>(r.Exception) != nullptr;
    }
    return c;
}

// Builds a header for the logger side. words goes little-endian into bytes 1 and 2, and byte 16 is
// the 8-bit sum of bytes 0 to 15. The other fixed bytes are what the first test's header
// expectations rest on.
Bytes Header(std::uint32_t words) {
    Bytes h(kKVRHeaderSize, 0);
    h[1] = static_cast<std::uint8_t>(words);
    h[2] = static_cast<std::uint8_t>(words >> 8);
    h[5] = 0xB1;
    h[10] = 0x30;
    h[11] = 0x12;
    h[12] = 0x15;
    h[13] = 0x08;
    h[16] = ByteSum8(std::span(h).first(16));
    return h;
}

// Payload bytes are seed + 3*i, wrapping at 256, followed by one 8-bit sum byte. For example,
// Block(512, 1) is 513 bytes starting 1, 4, 7.
Bytes Block(std::size_t payload, std::uint8_t seed) {
    Bytes b(payload);
    for (std::size_t i = 0; i < payload; ++i) b[i] = static_cast<std::uint8_t>(seed + 3 * i);
    b.push_back(ByteSum8(b));
    return b;
}

class KvrClient : public ::testing::Test {
protected:
    // Every test talks to the pty's slave side unless it sets Tag itself.
    KvrClient() { client.Tag = pty.SlavePath(); }
    // A test whose ASSERT fails returns before its own join. Joining here keeps a still-joinable
    // std::thread from terminating the process when it is destroyed.
    ~KvrClient() override {
        if (instrument.joinable()) instrument.join();
    }

    // Any Done report quits the loop, so RunUntilDone returns as soon as the final report is in.
    TResponseHandler Recorder() {
        return [this](const TResponse &r) {
            reports.push_back(Copy(r));
            if (r.Done) loop.quit();
        };
    }
    TLogHandler Logger() {
        return [this](const std::string &line) { log.push_back(line); };
    }
    // Runs the event loop until the final report, at most `limit`.
    void RunUntilDone(std::chrono::milliseconds limit = 15s) {
        // A final report delivered inside Request called quit before exec started, and exec would
        // not see that quit. Returning here avoids waiting out the whole limit.
        if (Finals() > 0) return;
        QTimer::singleShot(limit, &loop, &QEventLoop::quit);
        loop.exec();
    }
    std::size_t Finals() const {
        std::size_t n = 0;
        for (const auto &r : reports) n += r.done ? 1 : 0;
        return n;
    }

    test::TPty pty;
    TKVRClient client;
    QEventLoop loop;
    std::thread instrument;
    std::vector<Report> reports;
    std::vector<std::string> log;
};

// The logger answers the all-zero request with a header for 300 words and two blocks of 512 and 88
// payload bytes, 600 bytes in all. The client acknowledges each block with one byte.
TEST_F(KvrClient, DownloadReportsProgressThenTheRawStream) {
    const Bytes header = Header(300);
    const Bytes block1 = Block(512, 1);
    const Bytes block2 = Block(88, 2);
    std::vector<Bytes> answers;
    Bytes request;
    instrument = std::thread([&] {
        request = pty.ReadMaster(kvr::kRequestLength);
        pty.WriteMaster(header);
        pty.WriteMaster(block1);
        answers.push_back(pty.ReadMaster(1));
        pty.WriteMaster(block2);
        answers.push_back(pty.ReadMaster(1));
    });
    client.Request(Logger(), Recorder());
    RunUntilDone();
    instrument.join();

    EXPECT_EQ(request, Bytes(kvr::kRequestLength, 0x00));
    EXPECT_EQ(answers, (std::vector<Bytes>{{kvr::kBlockGood}, {kvr::kBlockGood}}));
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_FALSE(reports[0].done);
    // The counts leave out each block's checksum byte: 529 is the header plus block1's 512 payload
    // bytes, and 617 is the header plus all 600.
    EXPECT_EQ(reports[0].aa, 529);
    EXPECT_EQ(reports[0].bb, 617);
    EXPECT_FALSE(reports[1].done);
    EXPECT_EQ(reports[1].aa, 617);
    EXPECT_EQ(reports[1].bb, 617);
    const Report &final = reports[2];
    EXPECT_TRUE(final.done);
    EXPECT_TRUE(final.error.empty());
    ASSERT_TRUE(final.hasStream);
    Bytes expected = header;
    // The stream keeps the header whole but drops each block's trailing checksum byte.
    expected.insert(expected.end(), block1.begin(), block1.end() - 1);
    expected.insert(expected.end(), block2.begin(), block2.end() - 1);
    EXPECT_EQ(final.stream, expected);
    // The engine's decoding of the header travels with the stream; progress reports carry none.
    ASSERT_TRUE(final.header.has_value());
    EXPECT_EQ(final.header->WordCount, 300u);
    EXPECT_EQ(final.header->Measure.RangeCode, 1u);
    EXPECT_EQ(std::tie(final.header->Month, final.header->Day), std::make_tuple(8, 15));
    EXPECT_FALSE(reports[0].header.has_value());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "Запрос: Data");
}

TEST_F(KvrClient, PortErrorsArriveInsideRequest) {
    {
        // Another program holds the port.
        TComPort holder(pty.SlavePath(), br9600, pEven, /*Synchroless=*/true, nullptr);
        // The holder keeps the port open, so Request fails at once and reports busy before
        // returning, with no event loop run.
        client.Request(Logger(), Recorder());
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_TRUE(reports[0].done);
        EXPECT_TRUE(reports[0].isPortError);
        EXPECT_EQ(reports[0].portErrorCode, kPortErrorBusy);
        EXPECT_FALSE(reports[0].hasStream);
    }
    // A path that does not exist gives the missing-port code, also through WriteProgram.
    client.Tag = "/dev/ttyKVR-no-such-port";
    client.WriteProgram(TKVRProgramChoice{}, Logger(), Recorder());
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].portErrorCode, kPortErrorMissing);
    EXPECT_EQ(reports[1].error, "Error opening port /dev/ttyKVR-no-such-port");
}

// No one answers, so nothing is reported until Cancel, which delivers the cancel as the final
// report before it returns.
TEST_F(KvrClient, CancelEndsTheRequestAndFreesThePort) {
    client.Request(Logger(), Recorder());
    ASSERT_TRUE(reports.empty());
    client.Cancel();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].isCancel);
    EXPECT_EQ(reports[0].error, "Cancel");
    // The port is closed: its lock is free for another program.
    const int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
}

// The logger answers the program frame with four bytes. The handler throws on the first final
// report, and the client then delivers a second final report carrying that exception's message.
TEST_F(KvrClient, ProgramThenAHandlerThatRejectsTheResultGetsASecondFinalReport) {
    Bytes frame;
    instrument = std::thread([&] {
        frame = pty.ReadMaster(kvr::kRequestLength);
        pty.WriteMaster(Bytes{0x00, 0x80, 0x00, 0x00});
    });
    int finals = 0;
    const TDateTime start = EncodeDate(2025, 3, 15) + EncodeTime(8, 30, 0);
    client.WriteProgram({start, false, TADCRange::ar01V, TADCPeriod::ap120s, 2}, Logger(), [&](const TResponse &r) {
        reports.push_back(Copy(r));
        if (!r.Done) return;
        if (++finals == 1) throw Exception("Invalid argument to date encode");
        loop.quit();
    });
    RunUntilDone();
    instrument.join();

    ASSERT_EQ(frame.size(), kvr::kRequestLength);
    EXPECT_EQ((Bytes(frame.begin(), frame.begin() + 3)), (Bytes{0x00, 0x81, 0xF8}));
    EXPECT_EQ((Bytes(frame.begin() + 7, frame.end())), (Bytes{0x30, 0x08, 0x55, 0x03}));
    ASSERT_EQ(reports.size(), 2u);
    // The successful final report carries an empty stream and no header; the second carries only
    // the handler's error.
    EXPECT_TRUE(reports[0].hasStream);
    EXPECT_TRUE(reports[0].stream.empty());
    EXPECT_FALSE(reports[0].header.has_value());
    EXPECT_FALSE(reports[1].hasStream);
    EXPECT_EQ(reports[1].error, "Invalid argument to date encode");
}

using Chain = test::TChain<TKVRClient>;

TEST_F(KvrClient, AFinalReportMayStartTheNextRequest) {
    // The port is missing, so both final reports come inside the Request calls.
    client.Tag = "/dev/ttyKVR-no-such-port";
    // first is handed second, so second must be declared before it.
    Chain second{&client};
    Chain first{&client, &second};
    client.Request({}, ChainHandler(first));
    EXPECT_EQ(first.finals, 1);
    EXPECT_EQ(second.finals, 1);
}

// The handler destroys the client during the client's own final report. The test checks that the
// report was still recorded and that the event loop keeps serving a timer afterwards.
TEST_F(KvrClient, AHandlerMayDestroyTheClientOnTheFinalReport) {
    auto owned = std::make_unique<TKVRClient>();
    owned->Tag = pty.SlavePath();
    instrument = std::thread([&] {
        pty.ReadMaster(kvr::kRequestLength);
        pty.WriteMaster(Bytes{0x00, 0x80, 0x00, 0x80});
    });
    owned->WriteProgram(TKVRProgramChoice{}, Logger(), [&](const TResponse &r) {
        if (!r.Done) return;
        // Copy runs after the reset, so the test also demands that r stays readable once its
        // client is destroyed.
        owned.reset();
        reports.push_back(Copy(r));
        loop.quit();
    });
    RunUntilDone();
    instrument.join();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].hasStream);
    // Still served afterwards: the event loop goes on without the client.
    bool ticked = false;
    QTimer::singleShot(150ms, [&] {
        ticked = true;
        loop.quit();
    });
    loop.exec();
    EXPECT_TRUE(ticked);
}

}  // namespace
}  // namespace velinta
