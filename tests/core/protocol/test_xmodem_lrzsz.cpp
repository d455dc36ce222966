// The receiver on a TComPort against lrzsz's sx, a real and independent XMODEM
// sender, over pty pairs with a relay that can damage the line.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "core/common/errors.h"
#include "core/protocol/xmodem.h"
#include "serial/com_port.h"
#include "support/job_queue.h"
#include "support/temp_dir.h"
#include "support/xmodem_peer.h"

namespace velinta {
namespace {

using namespace std::chrono_literals;
using test::TChildProcess;
using test::TLineFaults;
using test::TLineRelay;
using test::TRawPtyPair;

struct Outcome {
    bool success = false;
    Bytes stream;
    std::string message;
    std::vector<std::string> log;
    int finals = 0;

    std::size_t Count(const std::string &line) const { return std::count(log.begin(), log.end(), line); }
};

// The test thread as the receiver's main thread: the port's deliveries as they come, the poll on
// its timer, until the transfer stops the timer.
class TPollLoop final : public ITickTimer {
public:
    void Start(std::chrono::milliseconds interval) override {
        FRunning = true;
        FInterval = interval;
    }
    void Stop() override { FRunning = false; }

    void Run(TXModem &receiver, test::TJobQueue &deliveries) {
        auto next = std::chrono::steady_clock::now() + FInterval;
        while (FRunning) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(next - std::chrono::steady_clock::now());
            if (left.count() > 0 && deliveries.WaitForJob(left)) {
                deliveries.RunPending();
                continue;
            }
            deliveries.RunPending();
            next += FInterval;
            receiver.PollTmrTimer();
        }
        // What the line delivered after the end goes nowhere: the port is closed.
        deliveries.RunPending();
    }

private:
    bool FRunning = false;
    std::chrono::milliseconds FInterval{0};
};

class XModemLrzszTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::HaveSx()) GTEST_SKIP() << "lrzsz (sx) is not installed";
        // The receiver's end of the line is the real port, delivering through the test's own
        // main-thread queue.
        receiver = std::make_unique<TXModem>(
            clock,
            [this](const std::string &path) {
                return std::make_unique<TComPort>(path, br4800, pNone, /*Synchroless=*/false, deliveries.Poster());
            },
            poll);
        // Short start attempts keep the tests quick; the packet time-out only
        // bounds a failing test.
        receiver->Timings.StartTimeout = 500ms;
        receiver->Timings.PacketTimeout = 5s;
    }

    std::string WriteFile(const Bytes &bytes) {
        const std::string path = dir.File("sent.bin");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // One transfer from a fresh sx through a fresh relay into `receiver`.
    // `onWait` sees every progress wait together with the log so far.
    Outcome Transfer(const Bytes &file, TLineFaults faults = {},
                     std::function<void(const Outcome &)> onWait = nullptr) {
        const std::string path = WriteFile(file);
        TRawPtyPair senderLine;
        TRawPtyPair receiverLine;
        TLineRelay relay(senderLine.Master(), receiverLine.Master(), faults);
        TChildProcess sx = TChildProcess::OnLine(test::SxCommand(path), senderLine.Slave());

        Outcome outcome;
        receiver->PortNumber = receiverLine.SlavePath();
        receiver->LogEvent = [&](const TXModemSender &, const std::string &line) { outcome.log.push_back(line); };
        receiver->Wait = [&](const TXModemSender &sender, const std::string &) {
            if (std::holds_alternative<TXModem *>(sender)) {
                if (onWait) onWait(outcome);
                return;
            }
            ++outcome.finals;
            if (auto *stream = std::get_if<TMemoryStream *>(&sender)) {
                outcome.success = true;
                outcome.stream = (*stream)->Data();
                return;
            }
            try {
                std::rethrow_exception(std::get<std::exception_ptr>(sender));
            } catch (const std::exception &e) {
                outcome.message = e.what();
            }
        };
        receiver->Process();
        poll.Run(*receiver, deliveries);
        if (outcome.success) {
            const auto code = sx.WaitExit(5s);
            EXPECT_EQ(code, std::optional<int>(0)) << "sx did not finish cleanly";
        }
        naks = relay.NaksSeen();
        return outcome;
    }

    TSystemClock clock;
    TPollLoop poll;
    test::TJobQueue deliveries;
    test::TTempDir dir;
    std::unique_ptr<TXModem> receiver;
    int naks = 0;
};

TEST_F(XModemLrzszTest, ReceivesSmallAndWrappingFilesExactly) {
    struct Case {
        const char *name;
        std::size_t size;
    };
    // 264 blocks: the block number wraps from 255 to 0 on the way.
    for (const Case &c :
         {Case{"one short block", 100}, Case{"a few blocks", 1000}, Case{"more than 255 blocks", 33'700}}) {
        SCOPED_TRACE(c.name);
        const Bytes file = test::MakeBinaryFile(c.size, static_cast<unsigned>(c.size));
        const Outcome outcome = Transfer(file);
        ASSERT_TRUE(outcome.success) << outcome.message;
        EXPECT_EQ(outcome.finals, 1);
        EXPECT_EQ(outcome.stream, test::PaddedToBlocks(file));
        EXPECT_EQ(outcome.Count("Packet"), (c.size + 127) / 128);
        EXPECT_EQ(outcome.Count("Bad sequence") + outcome.Count("Bad CRC"), 0u);
    }
}

TEST_F(XModemLrzszTest, PacketCorruptedOnceIsRequestedAgain) {
    const Bytes file = test::MakeBinaryFile(700, 7);
    // A data byte of the third packet (133 bytes per packet on the line).
    const Outcome outcome = Transfer(file, {.corruptSenderByte = 2 * 133 + 40});
    ASSERT_TRUE(outcome.success) << outcome.message;
    EXPECT_EQ(outcome.stream, test::PaddedToBlocks(file));
    EXPECT_EQ(outcome.Count("Bad CRC"), 1u);
    EXPECT_EQ(outcome.Count("recv error: purge, requesting retransmission (NAK)"), 1u);
    EXPECT_EQ(naks, 1);
}

TEST_F(XModemLrzszTest, LostAckDoesNotEndTheTransfer) {
    const Bytes file = test::MakeBinaryFile(900, 9);
    const Outcome outcome = Transfer(file, {.dropAck = 3});
    ASSERT_TRUE(outcome.success) << outcome.message;
    EXPECT_EQ(outcome.stream, test::PaddedToBlocks(file));
    EXPECT_GE(outcome.Count("Repeated packet"), 1u);
    EXPECT_EQ(outcome.Count("Bad sequence"), 0u);
}

TEST_F(XModemLrzszTest, SenderThatHearsOnlyTheFourthRequestIsAccepted) {
    const Bytes file = test::MakeBinaryFile(300, 3);
    const Outcome outcome = Transfer(file, {.swallowRequests = 3});
    ASSERT_TRUE(outcome.success) << outcome.message;
    EXPECT_EQ(outcome.stream, test::PaddedToBlocks(file));
    // At least the three swallowed requests timed out; a slow start of sx may add one.
    EXPECT_GE(outcome.Count("recv error: getc timeout in start sequence"), 3u);
}

TEST_F(XModemLrzszTest, CancelDuringTheTransferThenTheNextOneSucceeds) {
    const Bytes file = test::MakeBinaryFile(33'700, 11);
    bool cancelled = false;
    const Outcome first = Transfer(file, {}, [&](const Outcome &so_far) {
        if (!cancelled && so_far.Count("Packet") >= 3) {
            cancelled = true;
            receiver->Cancel();
        }
    });
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(first.success);
    EXPECT_EQ(first.message, "Cancel");
    EXPECT_EQ(first.finals, 1);
    EXPECT_LT(first.Count("Packet"), 264u);

    const Bytes second = test::MakeBinaryFile(500, 12);
    const Outcome outcome = Transfer(second);
    ASSERT_TRUE(outcome.success) << outcome.message;
    EXPECT_EQ(outcome.stream, test::PaddedToBlocks(second));
}

}  // namespace
}  // namespace velinta
