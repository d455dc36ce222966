// TUVKClient over real ptys: the uvk-sim stand-in as the instrument, the Qt
// event loop of the test's main thread serving the receiver's poll and the
// port's deliveries.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/common/errors.h"
#include "devices/uvk_client.h"
#include "support/chain_handler.h"
#include "support/temp_dir.h"
#include "support/xmodem_peer.h"

namespace velinta {
namespace {

using namespace std::chrono_literals;
using test::TChildProcess;

// Path of the uvk-sim tool in the build's binary folder.
const std::string kSim = std::string(VELINTA_BIN_DIR) + "/uvk-sim";

// A cancelled transfer ends within a poll or two; a lost cancel would let the start phase run on
// for 16 x 10 s. The margin in between is for a loaded machine.
constexpr auto kCancelLimit = 10s;

// portErrorCode stays -1 when there is no exception or the exception is not a port error.
struct Report {
    bool done = false;
    std::int32_t aa = 0;
    std::int32_t bb = 0;
    bool hasStream = false;
    bool hasError = false;
    Bytes stream;
    std::string error;
    bool isCancel = false;
    int portErrorCode = -1;
};

class UvkClient : public ::testing::Test {
protected:
    // The client lives behind a pointer so a test can destroy it in the middle of a transfer.
    void SetUp() override { client = std::make_unique<TUVKClient>(); }
    // Members are destroyed in reverse order, which would free reports and log before client.
    // Resetting here destroys the client, whose handlers write to them, first.
    void TearDown() override { client.reset(); }

    std::string Path(const std::string &name) const { return dir.File(name); }

    // Starts uvk-sim with the options and points the client at its port.
    TChildProcess StartSim(const std::vector<std::string> &options) {
        std::vector<std::string> argv = {kSim};
        argv.insert(argv.end(), options.begin(), options.end());
        // The tool's first output line is taken as its port path.
        TChildProcess sim = TChildProcess::Tool(argv);
        client->Tag = sim.FirstLine();
        EXPECT_FALSE(client->Tag.empty());
        return sim;
    }

    // Wraps both handlers so each one records whether it ran off the application's main thread.
    // extra runs after Record, so a report is kept even when extra throws.
    void Request(std::function<void(const TResponse &)> extra = nullptr) {
        client->Request(
            [this](const std::string &line) {
                // The flag is sticky: one callback off the main thread keeps it true for the rest
                // of the test.
                offMainThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
                log.push_back(line);
            },
            [this, extra](const TResponse &r) {
                offMainThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
                Record(r);
                if (extra) extra(r);
            });
    }

    void Record(const TResponse &r) {
        Report c;
        c.done = r.Done;
        c.aa = r.BytesReceived;
        c.bb = r.BytesExpected;
        c.hasStream = r.Stream != nullptr;
        c.hasError = r.Exception != nullptr;
        if (r.Stream != nullptr) {
            // The stream is rewound before its data is copied.
            r.Stream->Seek(0);
            c.stream = r.Stream->Data();
        }
        if (r.Exception != nullptr) {
            c.error = r.Exception->what();
            c.isCancel = dynamic_cast<const ECancelException *>(r.Exception) != nullptr;
            if (const auto *port = dynamic_cast<const EComPortError *>(r.Exception)) c.portErrorCode = port->ErrorCode;
        }
        reports.push_back(c);
    }

    std::size_t Finals() const {
        std::size_t n = 0;
        for (const auto &r : reports) n += r.done ? 1 : 0;
        return n;
    }
    // Returns the first final report. With none, it records a test failure and returns an empty
    // Report, so callers can still read its fields.
    const Report &Final() const {
        for (const auto &r : reports) {
            if (r.done) return r;
        }
        static const Report none;
        ADD_FAILURE() << "no final report";
        return none;
    }

    // Serves the event loop until `done` holds; false when `limit` passed first.
    template <typename Done>
    bool RunUntil(Done done, std::chrono::milliseconds limit = 20s) {
        // Each pass waits at most 10 ms for events, so the deadline is checked at least that often
        // even when nothing happens. With a predicate that is always false, the loop is served for
        // the whole limit, which the tests use to catch reports that come too late.
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
        }
        return true;
    }
    bool RunUntilFinal(std::size_t finals = 1, std::chrono::milliseconds limit = 20s) {
        return RunUntil([&] { return Finals() >= finals; }, limit);
    }
    // A progress report is any report that is not final.
    std::size_t ProgressCount() const { return reports.size() - Finals(); }

    test::TTempDir dir;
    std::unique_ptr<TUVKClient> client;
    std::vector<Report> reports;
    std::vector<std::string> log;
    bool offMainThread = false;
};

TEST_F(UvkClient, DownloadReportsProgressTotalsOnTheMainThreadThenTheText) {
    const std::string sent = Path("sent.uvk");
    // The sim serves 10 records and saves the text it sends; the final stream must equal that text
    // padded to whole blocks.
    TChildProcess sim = StartSim({"--records", "10", "--step", "5", "--save", sent});
    Request();
    ASSERT_TRUE(RunUntilFinal());
    EXPECT_EQ(Finals(), 1u);

    const Report &final = Final();
    ASSERT_TRUE(final.hasStream) << final.error;
    EXPECT_FALSE(final.hasError);
    EXPECT_EQ(final.stream, test::PaddedToBlocks(ReadWholeFile(sent)));
    // Every log line and report came on the main thread.
    EXPECT_FALSE(offMainThread);

    // A fresh client expects one block until the header is in; then
    // "З0010" gives ceil(10 / 4) * 128 + 128 = 512.
    ASSERT_GE(ProgressCount(), 2u);
    EXPECT_EQ(reports.front().aa, 0);
    EXPECT_EQ(reports.front().bb, 128);
    for (const Report &r : reports) {
        if (r.done) continue;
        EXPECT_FALSE(r.hasStream || r.hasError);
        EXPECT_EQ(r.bb, r.aa >= 128 ? 512 : 128) << "at " << r.aa;
    }
    // The client keeps the header's record count after the transfer.
    EXPECT_TRUE(client->HeaderProcessed);
    EXPECT_EQ(client->HeaderRecordsCount, 10);
    EXPECT_NE(std::find(log.begin(), log.end(), "Packet"), log.end());
    EXPECT_NE(std::find_if(log.begin(), log.end(), [](const std::string &l) { return l.rfind("Data: ", 0) == 0; }),
              log.end());
}

TEST_F(UvkClient, HeaderWithoutCountGivesNoTotalAlsoAtTheStartOfTheNextTransfer) {
    const std::string plain = Path("plain.uvk");
    // A text whose header carries no record count.
    const std::string text = "UVK without a record count\r\n\r\n" + std::string(300, 'x') + "\r\n";
    WriteFileAtomic(plain, Bytes(text.begin(), text.end()));

    // Two transfers run on one client. Each pass clears reports and starts a fresh sim, which ends
    // with the pass.
    for (int transfer = 1; transfer <= 2; ++transfer) {
        SCOPED_TRACE(transfer);
        reports.clear();
        TChildProcess sim = StartSim({"--file", plain});
        Request();
        ASSERT_TRUE(RunUntilFinal());
        ASSERT_TRUE(Final().hasStream) << Final().error;
        EXPECT_EQ(client->HeaderRecordsCount, -1);
        for (const Report &r : reports) {
            if (r.done) continue;
            // The first transfer starts from a fresh client's 0 records; the
            // second from the -1 the first one left.
            const std::int32_t expected = (r.aa >= 128 || transfer == 2) ? -1 : 128;
            EXPECT_EQ(r.bb, expected) << "at " << r.aa;
        }
    }
}

TEST_F(UvkClient, CancelEndsTheTransferAndTheNextRequestRuns) {
    test::TRawPtyPair silent;  // nobody answers the "C"s
    client->Tag = silent.SlavePath();
    Request();
    // Each unanswered poll brings a progress report, so five of them show the receiver in its
    // start phase before the cancel.
    ASSERT_TRUE(RunUntil([&] { return ProgressCount() >= 5; }));
    client->Cancel();
    ASSERT_TRUE(RunUntilFinal(1, kCancelLimit));
    EXPECT_TRUE(Final().isCancel);
    EXPECT_EQ(Final().error, "Cancel");

    reports.clear();
    const std::string sent = Path("sent.uvk");
    // After the cancel, the same client completes a normal transfer.
    TChildProcess sim = StartSim({"--records", "5", "--save", sent});
    Request();
    ASSERT_TRUE(RunUntilFinal());
    ASSERT_TRUE(Final().hasStream) << Final().error;
    EXPECT_EQ(Final().stream, test::PaddedToBlocks(ReadWholeFile(sent)));
}

TEST_F(UvkClient, CancelBeforeTheFirstPollIsNotLostAndFreesThePort) {
    test::TRawPtyPair silent;
    client->Tag = silent.SlavePath();
    Request();
    // Cancel comes before any event is served, so no poll has run yet.
    client->Cancel();
    ASSERT_TRUE(RunUntilFinal(1, kCancelLimit)) << "the cancel was lost";
    EXPECT_TRUE(Final().isCancel);
    const int fd = ::open(silent.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The exclusive lock succeeds only when the client has closed its port.
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
}

TEST_F(UvkClient, PortErrorsArriveInsideRequestAsTheOnlyReport) {
    client->Tag = "/dev/ttyUVK-no-such-port";
    Request();
    // No event loop was run, so the missing-port report came inside Request.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].done);
    EXPECT_EQ(reports[0].portErrorCode, kPortErrorMissing);
    EXPECT_EQ(reports[0].error, "Error opening port /dev/ttyUVK-no-such-port");

    reports.clear();
    test::TRawPtyPair held;
    const int holder = ::open(held.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // This descriptor's exclusive lock makes the port busy for the client until the descriptor is
    // closed.
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    client->Tag = held.SlavePath();
    Request();
    ::close(holder);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].portErrorCode, kPortErrorBusy);
    // Serves the loop for 200 ms so that a second report would show up.
    RunUntil([] { return false; }, 200ms);  // room for a report too many
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(UvkClient, HandlerThatRejectsTheTextGetsASecondFinalReport) {
    TChildProcess sim = StartSim({"--records", "3"});
    int finals = 0;
    Request([&](const TResponse &r) {
        // Throws only from the first final report; the client answers with a second final report
        // that carries this message and no stream.
        if (r.Done && ++finals == 1) throw Exception("Range check error");
    });
    ASSERT_TRUE(RunUntilFinal(2));
    std::vector<Report> ends;
    for (const Report &r : reports) {
        if (r.done) ends.push_back(r);
    }
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_TRUE(ends[0].hasStream);
    EXPECT_FALSE(ends[1].hasStream);
    EXPECT_EQ(ends[1].error, "Range check error");
    // Nothing follows the second final report.
    RunUntil([] { return false; }, 200ms);
    EXPECT_EQ(Finals(), 2u);
}

using Chain = test::TChain<TUVKClient>;

TEST_F(UvkClient, AFinalReportMayStartTheNextRequest) {
    // The port is missing, so both final reports come inside the Request calls.
    client->Tag = "/dev/ttyUVK-no-such-port";
    // second must be declared first so that first can be handed it.
    Chain second{client.get()};
    Chain first{client.get(), &second};
    client->Request({}, ChainHandler(first));
    EXPECT_EQ(first.finals, 1);
    EXPECT_EQ(second.finals, 1);
    // The loop is served for a while so a late third report, or a repeat, would be counted.
    RunUntil([] { return false; }, 200ms);  // room for a report too many
    EXPECT_EQ(first.finals, 1);
    EXPECT_EQ(second.finals, 1);
}

TEST_F(UvkClient, DestroyingTheClientDuringATransferNeitherHangsNorCallsBack) {
    test::TRawPtyPair silent;
    client->Tag = silent.SlavePath();
    Request();
    // Three progress reports mean the receiver is polling.
    ASSERT_TRUE(RunUntil([&] { return ProgressCount() >= 3; }));
    // The receiver is between two polls, its port open.
    client.reset();
    const std::size_t seen = reports.size();
    // After the reset, no callback may arrive, so the report count must stay where it was.
    RunUntil([] { return false; }, 200ms);
    EXPECT_EQ(reports.size(), seen);
    // The port was closed: its lock is free for another program.
    const int fd = ::open(silent.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
}

}  // namespace
}  // namespace velinta
