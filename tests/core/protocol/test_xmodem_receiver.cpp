// The receiver against a scripted sender on a fake line with a fake clock:
// every time-out of the exchange passes without sleeping.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/common/errors.h"
#include "core/protocol/xmodem.h"
#include "core/protocol/xmodem_helpers.h"

namespace velinta {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The clock and the receiver's poll timer: Sleep is the time between two polls.
class FakeClock final : public IClock, public ITickTimer {
public:
    Clock::time_point Now() const override { return now; }
    TDateTime LocalNow() const override { return 0; }
    void Start(std::chrono::milliseconds interval) override {
        timerRunning = true;
        tickInterval = interval;
    }
    void Stop() override { timerRunning = false; }
    void Sleep(std::chrono::milliseconds duration) {
        ++sleeps;
        if (!waitedSinceSleep) sleptWithoutWait = true;
        waitedSinceSleep = false;
        now += duration;
        if (onSleep) onSleep();
    }

    Clock::time_point now{};
    bool timerRunning = false;
    std::chrono::milliseconds tickInterval{0};
    int sleeps = 0;
    bool waitedSinceSleep = false;
    bool sleptWithoutWait = false;
    std::function<void()> onSleep;
};

// What the scripted sender does besides sending the file correctly.
struct Script {
    Bytes file{};
    int ignoredRequests = 0;       // "C" requests left unanswered
    Bytes answerToRequests{};      // sent to every "C" instead of the first packet (junk, EOT)
    int corruptBlockOnce = -1;     // 0-based block whose first copy has a bad CRC
    int wrongComplementOnce = -1;  // 0-based block whose first copy has a broken complement
    int repeatAfterAck = -1;       // 0-based block sent once more after its ACK, as after a lost ACK
    int silentAfterBlock = -1;     // after the ACK of this block the sender says nothing more
    int junkAfterBlock = -1;       // after the ACK of this block the sender sends one junk byte
    int truncateBlock = -1;        // this block stops after a few bytes and the sender falls silent
    bool lostAtStart = false;      // the line goes at the first "C"
    int lostAfterBlock = -1;       // the line goes once this block's bytes (whole or truncated) are in
    int writeLostAfterBlock = -1;  // the line goes after this block, unreported: only a write finds out
    std::size_t chunk = 0;         // bytes delivered per poll; 0: all that is pending
};

// What the line's end says in these tests.
const std::string kLostReason = "Error reading port /dev/ttyFAKE0: Input/output error";
const std::string kWriteLostReason = "Error writing port /dev/ttyFAKE0: hang-up";

// The far end of the line: reacts to what the receiver writes; its replies
// reach the receiver at the receiver's next poll, as from a real line.
class ScriptedSender {
public:
    explicit ScriptedSender(Script script) : S(std::move(script)) {}

    void OnWritten(std::span<const std::uint8_t> bytes) {
        for (const std::uint8_t b : bytes) {
            written.push_back(b);
            OnByte(b);
        }
    }

    // Moves pending bytes to the receiver; once they are all in, a line that
    // has gone reports it, as a port does after the last bytes before it.
    void Deliver(const IBytePort::TBytesEvent &handler, const IBytePort::TLostEvent &lostHandler,
                 Clock::time_point now) {
        if (!pending.empty() && handler) {
            const std::size_t n = S.chunk == 0 ? pending.size() : std::min(S.chunk, pending.size());
            const Bytes chunk(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(n));
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(n));
            handler(chunk);
        }
        if (lineGone && pending.empty() && !lossReported && lostHandler) {
            lossReported = true;
            lostAt = now;
            lostHandler(kLostReason);
        }
    }

    // The receiver's write on a line that has gone without a report yet.
    bool WriteFails(Clock::time_point now) {
        if (!writesFail) return false;
        lostAt = now;
        return true;
    }

    std::size_t BlockCount() const { return (S.file.size() + kBlockPayload - 1) / kBlockPayload; }

    Bytes written;
    bool finished = false;
    std::optional<Clock::time_point> lostAt;  // when the receiver could first learn the line was gone

private:
    void OnByte(std::uint8_t b) {
        if (silent) return;
        if (!started) {
            if (b != kCrcRequest) return;
            if (S.lostAtStart) {
                GoAway();
                return;
            }
            if (++requests <= S.ignoredRequests) return;
            if (!S.answerToRequests.empty()) {
                Queue(S.answerToRequests);
                return;
            }
            started = true;
            SendBlock();
            return;
        }
        if (eotSent) {
            if (b == kAck) finished = true;
            return;
        }
        if (b == kNak) {
            // Like any real sender, give up after ten tries of one block.
            if (++naksOfBlock > kRetryLimit) {
                silent = true;
                Queue(Bytes{kCancelByte});
                return;
            }
            SendBlock();
        } else if (b == kAck) {
            naksOfBlock = 0;
            if (current == S.repeatAfterAck && !repeated) {
                repeated = true;
                SendBlock();
                return;
            }
            if (current == S.silentAfterBlock) {
                silent = true;
                return;
            }
            if (current == S.junkAfterBlock) {
                silent = true;
                Queue(Bytes{'X'});
                return;
            }
            ++current;
            if (static_cast<std::size_t>(current) == BlockCount()) {
                eotSent = true;
                Queue(Bytes{kEot});
            } else {
                SendBlock();
            }
        }
    }

    void SendBlock() {
        const std::size_t offset = static_cast<std::size_t>(current) * kBlockPayload;
        const std::size_t length = std::min(kBlockPayload, S.file.size() - offset);
        auto packet =
            BuildXModemPacket(static_cast<std::uint8_t>(current + 1), std::span(S.file).subspan(offset, length));
        if (current == S.corruptBlockOnce && !corrupted) {
            corrupted = true;
            packet[10] ^= 0x55;
        }
        if (current == S.wrongComplementOnce && !misnumbered) {
            misnumbered = true;
            packet[2] ^= 0x01;
        }
        if (current == S.truncateBlock) {
            silent = true;
            Queue(Bytes(packet.begin(), packet.begin() + 20));
        } else {
            Queue(Bytes(packet.begin(), packet.end()));
        }
        if (current == S.lostAfterBlock) GoAway();
        if (current == S.writeLostAfterBlock) {
            silent = true;
            writesFail = true;
        }
    }

    void GoAway() {
        silent = true;
        lineGone = true;
    }

    void Queue(const Bytes &bytes) { pending.insert(pending.end(), bytes.begin(), bytes.end()); }

    static constexpr int kRetryLimit = 10;
    static constexpr std::uint8_t kCancelByte = 0x18;

    Script S;
    int naksOfBlock = 0;
    std::deque<std::uint8_t> pending;
    int requests = 0;
    int current = 0;
    bool started = false;
    bool eotSent = false;
    bool silent = false;
    bool corrupted = false;
    bool misnumbered = false;
    bool repeated = false;
    bool lineGone = false;
    bool lossReported = false;
    bool writesFail = false;
};

class FakeLine final : public IBytePort {
public:
    FakeLine(ScriptedSender &sender, FakeClock &clock, TBytesEvent &handlerSlot, TLostEvent &lostSlot)
        : Sender(sender), Time(clock), Slot(handlerSlot), LostSlot(lostSlot) {}
    ~FakeLine() override {
        Slot = nullptr;
        LostSlot = nullptr;
    }
    void Write(std::span<const std::uint8_t> bytes) override {
        if (Sender.WriteFails(Time.now)) {
            WriteFailed = true;
            throw EComPortError("Error writing port /dev/ttyFAKE0", 0);
        }
        Sender.OnWritten(bytes);
    }
    // Only a failed write finds out that the line is gone.
    std::optional<std::string> LineLost() const override {
        return WriteFailed ? std::optional<std::string>(kWriteLostReason) : std::nullopt;
    }
    void SetOnRead(TBytesEvent handler) override { Slot = std::move(handler); }
    void SetOnLost(TLostEvent handler) override { LostSlot = std::move(handler); }

private:
    ScriptedSender &Sender;
    FakeClock &Time;
    TBytesEvent &Slot;
    TLostEvent &LostSlot;
    bool WriteFailed = false;
};

struct FinalReport {
    bool success = false;
    Bytes stream;
    std::string message;
    std::exception_ptr error;
};

// One receiver wired to a fake line, a fake clock and recording callbacks.
class XModemReceiverTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<FakeClock>();
        receiver = std::make_unique<TXModem>(
            *clock,
            [this](const std::string &port) -> std::unique_ptr<IBytePort> {
                openedPorts.push_back(port);
                if (openError) std::rethrow_exception(openError);
                return std::make_unique<FakeLine>(*sender, *clock, readHandler, lostHandler);
            },
            *clock);
        receiver->PortNumber = "/dev/ttyFAKE0";
        receiver->LogEvent = [this](const TXModemSender &sender, const std::string &line) {
            EXPECT_TRUE(std::holds_alternative<TXModem *>(sender));
            log.push_back(line);
        };
        receiver->Wait = [this](const TXModemSender &from, const std::string &M) {
            EXPECT_EQ(M, "");
            if (std::holds_alternative<TXModem *>(from)) {
                ++progressWaits;
                clock->waitedSinceSleep = true;
                if (onProgress) onProgress();
                return;
            }
            FinalReport report;
            if (auto *stream = std::get_if<TMemoryStream *>(&from)) {
                report.success = true;
                report.stream = (*stream)->Data();
            } else {
                report.error = std::get<std::exception_ptr>(from);
                try {
                    std::rethrow_exception(report.error);
                } catch (const std::exception &e) {
                    report.message = e.what();
                }
            }
            finals.push_back(report);
            if (onFinal) onFinal(report);
        };
        clock->onSleep = [this] { sender->Deliver(readHandler, lostHandler, clock->now); };
    }

    void Run(Script script) {
        sender = std::make_unique<ScriptedSender>(std::move(script));
        finals.clear();
        log.clear();
        receiver->Process();
        // The poll timer fires until the transfer ends; the line delivers in between.
        while (clock->timerRunning) {
            clock->Sleep(clock->tickInterval);
            receiver->PollTmrTimer();
        }
    }

    std::size_t Count(const std::string &line) const { return std::count(log.begin(), log.end(), line); }

    static Bytes Padded(Bytes file) {
        file.resize((file.size() + kBlockPayload - 1) / kBlockPayload * kBlockPayload, kPadding);
        return file;
    }

    static Bytes MakeFile(std::size_t size) {
        Bytes file(size);
        for (std::size_t i = 0; i < size; ++i) file[i] = static_cast<std::uint8_t>((i * 7 + i / 251) & 0xFF);
        return file;
    }

    const FinalReport &OnlyFinal() const {
        EXPECT_EQ(finals.size(), 1u);
        return finals.front();
    }

    std::shared_ptr<FakeClock> clock;
    std::unique_ptr<ScriptedSender> sender;
    std::unique_ptr<TXModem> receiver;
    IBytePort::TBytesEvent readHandler;
    IBytePort::TLostEvent lostHandler;
    std::vector<std::string> openedPorts;
    std::exception_ptr openError;
    std::vector<std::string> log;
    std::vector<FinalReport> finals;
    int progressWaits = 0;
    std::function<void()> onProgress;
    std::function<void(const FinalReport &)> onFinal;
};

TEST_F(XModemReceiverTest, OneBlockFileLogsEachStepAndClosesTheLine) {
    const Bytes file = {'H', 'i', '\r', '\n'};
    Run({.file = file});

    const FinalReport &report = OnlyFinal();
    ASSERT_TRUE(report.success) << report.message;
    EXPECT_EQ(report.stream, Padded(file));
    EXPECT_EQ(openedPorts, std::vector<std::string>{"/dev/ttyFAKE0"});
    EXPECT_FALSE(readHandler) << "the line must be closed after the transfer";
    EXPECT_EQ(sender->written, (Bytes{kCrcRequest, kAck, kAck}));
    EXPECT_TRUE(sender->finished);

    // The protocol's own lines, in order, without the byte traffic.
    std::vector<std::string> steps;
    for (const auto &line : log) {
        if (line.rfind("Data: ", 0) != 0 && line.rfind("Recv: ", 0) != 0) steps.push_back(line);
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"Send: C (43)", "Packet", "Send: . (06)", "Send: . (06)", "done"}));
    EXPECT_EQ(Count("Recv: . (01)"), 2u);  // SOH, then block number 1
    EXPECT_EQ(Count("Recv: . (FE)"), 1u);
    EXPECT_EQ(Count("Recv: . (04)"), 1u);
    const std::string firstData = log[1];
    EXPECT_EQ(firstData.rfind("Data: 01 01 FE 48 69 0D 0A 1A ", 0), 0u) << firstData;
}

TEST_F(XModemReceiverTest, ManyBlocksWrapTheBlockNumberAndArriveInPieces) {
    const Bytes file = MakeFile(300 * kBlockPayload + 17);
    Run({.file = file, .chunk = 50});

    const FinalReport &report = OnlyFinal();
    ASSERT_TRUE(report.success) << report.message;
    EXPECT_EQ(report.stream, Padded(file));
    EXPECT_EQ(Count("Packet"), 301u);
    EXPECT_EQ(Count("Bad sequence"), 0u);
    EXPECT_EQ(Count("Recv: Length(FBuffer) < _C_"), 0u);
}

TEST_F(XModemReceiverTest, DamagedPacketsAreRequestedAgainAndKeptOnce) {
    struct Case {
        const char *name;
        Script script;
        const char *complaint;
        std::size_t naks;
    };
    const Bytes file = MakeFile(5 * kBlockPayload);
    const std::vector<Case> cases = {
        {"bad CRC", {.file = file, .corruptBlockOnce = 2}, "Bad CRC", 1},
        {"broken complement", {.file = file, .wrongComplementOnce = 3}, "Bad sequence", 1},
        {"bad CRC in the first block", {.file = file, .corruptBlockOnce = 0}, "Bad CRC", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Run(c.script);
        const FinalReport &report = OnlyFinal();
        ASSERT_TRUE(report.success) << report.message;
        EXPECT_EQ(report.stream, file);
        EXPECT_EQ(Count(c.complaint), 1u);
        EXPECT_EQ(Count("recv error: purge, requesting retransmission (NAK)"), c.naks);
        EXPECT_EQ(std::count(sender->written.begin(), sender->written.end(), kNak), static_cast<long>(c.naks));
        EXPECT_EQ(Count("Packet"), 5u);
    }
}

TEST_F(XModemReceiverTest, BlockRepeatedAfterALostAckIsAcknowledgedAndDropped) {
    const Bytes file = MakeFile(4 * kBlockPayload);
    Run({.file = file, .repeatAfterAck = 1});

    const FinalReport &report = OnlyFinal();
    ASSERT_TRUE(report.success) << report.message;
    EXPECT_EQ(report.stream, file);
    EXPECT_EQ(Count("Repeated packet"), 1u);
    EXPECT_EQ(Count("Bad sequence"), 0u);
    EXPECT_EQ(std::count(sender->written.begin(), sender->written.end(), kNak), 0);
    // Four blocks, the repeat and the EOT are each acknowledged.
    EXPECT_EQ(std::count(sender->written.begin(), sender->written.end(), kAck), 6);
}

TEST_F(XModemReceiverTest, SenderStartingAfterTheThirdRequestIsAccepted) {
    const Bytes file = MakeFile(200);
    Run({.file = file, .ignoredRequests = 3});

    const FinalReport &report = OnlyFinal();
    ASSERT_TRUE(report.success) << report.message;
    EXPECT_EQ(report.stream, Padded(file));
    EXPECT_EQ(Count("recv error: getc timeout in start sequence"), 3u);
    EXPECT_EQ(Count("Send: C (43)"), 4u);
    // Three waits of a little over 10 s each.
    EXPECT_GE(clock->now - Clock::time_point{}, 30s);
    EXPECT_LT(clock->now - Clock::time_point{}, 31s);
}

TEST_F(XModemReceiverTest, StartPhaseGivesUpAfterSixteenAttempts) {
    struct Case {
        const char *name;
        Script script;
        const char *perAttempt;
    };
    const std::vector<Case> cases = {
        {"silent sender",
         {.file = MakeFile(10), .ignoredRequests = 1000},
         "recv error: getc timeout in start sequence"},
        // A file of zero blocks cannot be received: EOT is no start.
        {"EOT at once", {.file = MakeFile(10), .answerToRequests = {kEot}}, "hz"},
        {"junk", {.file = MakeFile(10), .answerToRequests = {'x'}}, "hz"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clock->now = {};
        Run(c.script);
        const FinalReport &report = OnlyFinal();
        EXPECT_FALSE(report.success);
        EXPECT_EQ(report.message, "Timeout");
        EXPECT_THROW(std::rethrow_exception(report.error), ETimeoutException);
        EXPECT_EQ(Count(c.perAttempt), 16u);
        EXPECT_EQ(Count("error_count reached 16, aborting."), 1u);
        EXPECT_EQ(log.back(), "error_count reached 16, aborting.");
        EXPECT_EQ(sender->written, Bytes(16, kCrcRequest));
        EXPECT_FALSE(readHandler);
    }
    EXPECT_FALSE(clock->sleptWithoutWait) << "every poll must report a wait";
}

// The tries reported by the progress waits, each once, in order; and the time each began.
struct TStartTries {
    std::vector<int> Tries;
    std::vector<Clock::duration> Begun;
};

TEST_F(XModemReceiverTest, WaitsTellTheStartTryUnderWayAndNoneOnceBlocksCome) {
    struct Case {
        const char *name;
        int ignoredRequests;
        std::vector<int> tries;  // as the waits report them, repeats left out; 0: no try under way
    };
    const Case cases[] = {
        {"at once", 0, {0, 1, 0}},
        {"after the third request", 3, {0, 1, 2, 3, 4, 0}},
        {"never", 1000, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clock->now = {};
        TStartTries seen;
        onProgress = [&] {
            const int now = receiver->StartTry();
            if (!seen.Tries.empty() && seen.Tries.back() == now) return;
            seen.Tries.push_back(now);
            seen.Begun.push_back(clock->now - Clock::time_point{});
        };
        Run({.file = MakeFile(300), .ignoredRequests = c.ignoredRequests});
        EXPECT_EQ(seen.Tries, c.tries);
        // Each try waits its 10 s before the next begins.
        for (std::size_t i = 2; i < seen.Tries.size() && seen.Tries[i] > 1; ++i) {
            EXPECT_GE(seen.Begun[i] - seen.Begun[i - 1], 10s) << "try " << seen.Tries[i];
            EXPECT_LT(seen.Begun[i] - seen.Begun[i - 1], 10100ms) << "try " << seen.Tries[i];
        }
        EXPECT_EQ(receiver->StartTry(), 0);
    }
    onProgress = nullptr;
}

TEST_F(XModemReceiverTest, EveryPollReportsAWaitAboutAHundredTimesASecond) {
    Run({.file = MakeFile(10), .ignoredRequests = 1});
    ASSERT_TRUE(OnlyFinal().success);
    EXPECT_FALSE(clock->sleptWithoutWait);
    // The first attempt alone polls for 10 s in 10 ms steps.
    EXPECT_GE(clock->sleeps, 1000);
    EXPECT_GE(progressWaits, clock->sleeps);
}

TEST_F(XModemReceiverTest, SenderThatStopsEndsWithATimeout) {
    struct Case {
        const char *name;
        Script script;
        const char *lastLine;
        std::chrono::seconds silence;
    };
    const Bytes file = MakeFile(4 * kBlockPayload);
    const std::vector<Case> cases = {
        {"no header after a packet", {.file = file, .silentAfterBlock = 1}, "error 2", 60s},
        {"junk instead of a header", {.file = file, .junkAfterBlock = 1}, "error 2", 0s},
        {"packet body cut short", {.file = file, .truncateBlock = 2}, "Recv: Length(FBuffer) < _C_", 60s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clock->now = {};
        Run(c.script);
        const FinalReport &report = OnlyFinal();
        EXPECT_FALSE(report.success);
        EXPECT_THROW(std::rethrow_exception(report.error), ETimeoutException);
        EXPECT_EQ(log.back(), c.lastLine);
        EXPECT_FALSE(readHandler);
        // The wait after the last byte is the packet time-out, not more.
        EXPECT_LT(clock->now - Clock::time_point{}, c.silence + 1s);
        EXPECT_GE(clock->now - Clock::time_point{}, c.silence);
    }
}

TEST_F(XModemReceiverTest, CancelEndsWithinOnePollAndTheNextTransferRunsNormally) {
    const Bytes file = MakeFile(3 * kBlockPayload);
    Clock::time_point cancelledAt{};
    onProgress = [&] {
        if (cancelledAt == Clock::time_point{} && Count("Packet") == 1) {
            cancelledAt = clock->now;
            receiver->Cancel();
        }
    };
    Run({.file = file, .silentAfterBlock = 0});
    {
        const FinalReport &report = OnlyFinal();
        EXPECT_FALSE(report.success);
        EXPECT_EQ(report.message, "Cancel");
        EXPECT_THROW(std::rethrow_exception(report.error), ECancelException);
        EXPECT_LE(clock->now - cancelledAt, 10ms);
        EXPECT_FALSE(readHandler);
    }

    onProgress = nullptr;
    Run({.file = file});
    const FinalReport &report = OnlyFinal();
    ASSERT_TRUE(report.success) << report.message;
    EXPECT_EQ(report.stream, file);
}

TEST_F(XModemReceiverTest, CancelWhileWaitingForTheSenderEndsAtTheNextPoll) {
    int polls = 0;
    Clock::time_point cancelledAt{};
    onProgress = [&] {
        if (++polls == 250) {
            cancelledAt = clock->now;
            receiver->Cancel();
        }
    };
    Run({.file = MakeFile(10), .ignoredRequests = 1000});
    const FinalReport &report = OnlyFinal();
    EXPECT_EQ(report.message, "Cancel");
    EXPECT_LE(clock->now - cancelledAt, 10ms);
    EXPECT_EQ(sender->written, Bytes{kCrcRequest});
}

TEST_F(XModemReceiverTest, LostLineEndsAtTheNextPollWithTheReasonLoggedAndTheNextTransferRuns) {
    struct Case {
        const char *name;
        Script script;
        std::string reason;
    };
    const Bytes file = MakeFile(5 * kBlockPayload);
    const std::vector<Case> cases = {
        {"at the first request", {.file = file, .lostAtStart = true}, kLostReason},
        {"after a whole block", {.file = file, .lostAfterBlock = 1}, kLostReason},
        {"in the middle of a packet", {.file = file, .truncateBlock = 2, .lostAfterBlock = 2}, kLostReason},
        {"found by the acknowledgement", {.file = file, .writeLostAfterBlock = 1}, kWriteLostReason},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clock->now = {};
        Run(c.script);
        const FinalReport &report = OnlyFinal();
        EXPECT_FALSE(report.success);
        EXPECT_EQ(report.message, "Связь с прибором потеряна.");
        try {
            std::rethrow_exception(report.error);
        } catch (const EConnectionLost &e) {
            EXPECT_EQ(e.Reason, c.reason);
        } catch (...) {
            ADD_FAILURE() << "not a lost connection";
        }
        ASSERT_TRUE(sender->lostAt);
        EXPECT_LE(clock->now - *sender->lostAt, receiver->Timings.Poll) << "waited after the line was gone";
        EXPECT_EQ(Count("Line lost: " + c.reason), 1u);
        EXPECT_EQ(log.back(), "Line lost: " + c.reason);
        EXPECT_FALSE(readHandler);
        EXPECT_FALSE(lostHandler);
    }

    Run({.file = file});
    const FinalReport &report = OnlyFinal();
    ASSERT_TRUE(report.success) << report.message;
    EXPECT_EQ(report.stream, file);
    EXPECT_EQ(openedPorts.size(), cases.size() + 1);
}

TEST_F(XModemReceiverTest, PortThatCannotBeOpenedIsTheOnlyReport) {
    openError = std::make_exception_ptr(EComPortError("Error opening port /dev/ttyFAKE0", kPortErrorBusy));
    Run({.file = MakeFile(10)});
    const FinalReport &report = OnlyFinal();
    EXPECT_EQ(report.message, "Error opening port /dev/ttyFAKE0");
    try {
        std::rethrow_exception(report.error);
    } catch (const EComPortError &e) {
        EXPECT_EQ(e.ErrorCode, kPortErrorBusy);
    }
    EXPECT_EQ(progressWaits, 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(XModemReceiverTest, FailureReportThatThrowsIsLoggedAndProcessStillReturns) {
    openError = std::make_exception_ptr(EComPortError("Error opening port /dev/ttyFAKE0", kPortErrorBusy));
    onFinal = [](const FinalReport &) { throw Exception("the dialog is gone"); };
    EXPECT_NO_THROW(Run({.file = MakeFile(10)}));
    EXPECT_EQ(OnlyFinal().message, "Error opening port /dev/ttyFAKE0");
    EXPECT_EQ(log, (std::vector<std::string>{
                       "Failure report failed: the dialog is gone (after: Error opening port /dev/ttyFAKE0)"}));
}

TEST_F(XModemReceiverTest, FailureWhileHandlingSuccessIsReportedOnceMore) {
    int reports = 0;
    onFinal = [&](const FinalReport &report) {
        if (++reports == 1 && report.success) throw EConvertError("'x' is not a valid floating point value");
    };
    const Bytes file = MakeFile(10);
    Run({.file = file});
    ASSERT_EQ(finals.size(), 2u);
    EXPECT_TRUE(finals[0].success);
    EXPECT_FALSE(finals[1].success);
    EXPECT_EQ(finals[1].message, "'x' is not a valid floating point value");
    EXPECT_FALSE(readHandler);
}

TEST_F(XModemReceiverTest, StreamOfTheLastTransferIsKeptUntilTheNextStarts) {
    const Bytes file = MakeFile(130);
    Run({.file = file});
    ASSERT_TRUE(OnlyFinal().success);
    EXPECT_EQ(receiver->Stream.Data(), Padded(file));
    Run({.file = file, .ignoredRequests = 1000});
    EXPECT_EQ(receiver->Stream.Size(), 0u);
}

// The owner may end its part in the middle of a report: drop the receiver, or start the next
// transfer (the window's next download). The receiver must then touch nothing of the transfer it
// was in, and a new transfer must run as if started afresh.
TEST_F(XModemReceiverTest, ACallbackMayDestroyTheReceiverOrStartTheNextTransfer) {
    const Bytes file = MakeFile(3 * kBlockPayload);
    const Bytes next = MakeFile(kBlockPayload + 5);
    enum class Act { Destroy, StartNext };
    struct Case {
        const char *name;
        Act act;
        bool inFinal;              // from the final report, else from the wait after the first block
        std::size_t finals;        // reports seen in all
        bool nextTransferFollows;  // the last report is the success of the transfer started anew
    };
    const Case cases[] = {
        {"destroyed in a wait", Act::Destroy, false, 0, false},
        {"destroyed in the final report", Act::Destroy, true, 1, false},
        {"next transfer from a wait", Act::StartNext, false, 1, true},
        {"next transfer from the final report", Act::StartNext, true, 2, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        receiver.reset();
        SetUp();  // a fresh receiver for each case: some cases drop theirs
        bool acted = false;
        std::size_t logAtAct = 0;
        const auto act = [&] {
            acted = true;
            if (c.act == Act::Destroy) {
                receiver.reset();
                logAtAct = log.size();
                return;
            }
            // The line of the next transfer has a sender of its own.
            sender = std::make_unique<ScriptedSender>(Script{.file = next});
            receiver->Process();
        };
        onProgress = [&] {
            if (!acted && !c.inFinal && Count("Packet") == 1) act();
        };
        onFinal = [&](const FinalReport &) {
            if (!acted && c.inFinal) act();
        };
        Run({.file = file});
        ASSERT_TRUE(acted);
        EXPECT_EQ(finals.size(), c.finals);
        EXPECT_FALSE(clock->timerRunning);
        if (c.nextTransferFollows) {
            ASSERT_FALSE(finals.empty());
            EXPECT_TRUE(finals.back().success) << finals.back().message;
            EXPECT_EQ(finals.back().stream, Padded(next));
            EXPECT_TRUE(sender->finished);
            EXPECT_EQ(openedPorts.size(), 2u);
        } else {
            EXPECT_EQ(log.size(), logAtAct) << "logged after the receiver was gone";
        }
        EXPECT_FALSE(readHandler) << "the line must be closed";
        EXPECT_EQ(Count("Failure report failed: "), 0u);
        onProgress = nullptr;
        onFinal = nullptr;
        openedPorts.clear();
    }
}

}  // namespace
}  // namespace velinta
