#include "core/protocol/xmodem.h"

#include "core/common/errors.h"
#include "core/common/text_helpers.h"
#include "core/protocol/error_text.h"
#include "core/protocol/xmodem_helpers.h"

namespace velinta {
namespace {

std::span<const std::uint8_t> AsBytes(const std::string &text) {
    return {reinterpret_cast<const std::uint8_t *>(text.data()), text.size()};
}

std::uint8_t ByteAt(const std::string &text, std::size_t index) { return static_cast<std::uint8_t>(text[index]); }

// The system's reason when the error is a lost line.
std::optional<std::string> LostLineReason(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const EConnectionLost &lost) {
        return lost.Reason;
    } catch (...) {
        return std::nullopt;
    }
}

// Thrown past a callback that destroyed the receiver or started another transfer: the code that
// resumes after the callback unwinds without touching anything.
struct TLeftTransfer {};

}  // namespace

TXModem::TXModem(IClock &clock, TBytePortFactory portFactory, ITickTimer &timer)
    : FClock(clock), FPortFactory(std::move(portFactory)), FPollTmr(timer) {}

TXModem::~TXModem() { ClosePort(); }

void TXModem::ClosePort() noexcept {
    FPollTmr.Stop();
    if (FComPort) {
        FComPort->SetOnRead(nullptr);
        FComPort->SetOnLost(nullptr);
    }
    FComPort.reset();
    FRunning = false;
}

void TXModem::Cancel() { FCancel = true; }

void TXModem::ComPortBufferedRead(std::span<const std::uint8_t> bytes) {
    FBuffer.insert(FBuffer.end(), bytes.begin(), bytes.end());
    const std::string line = "Data: " + BToStr(bytes);
    try {
        Log(line);
    } catch (const TLeftTransfer &) {
    } catch (...) {
        // The port's delivery has nobody to hand the error to.
        ReportUnloggable(line + " (" + ErrorText(std::current_exception()) + ")");
    }
}

void TXModem::ComPortLost(const std::string &reason) {
    if (!FLostReason) FLostReason = reason;
}

void TXModem::Log(const std::string &M) {
    if (!LogEvent) return;
    const std::weak_ptr<const bool> alive = FAlive;
    const std::uint32_t transfer = FTransfer;
    // A copy: the callback may replace the event while it runs.
    const TLogEvent event = LogEvent;
    event(this, M);
    if (alive.expired() || FTransfer != transfer) throw TLeftTransfer{};
}

void TXModem::LogUnreported(const std::string &M) noexcept {
    try {
        Log(M);
    } catch (const TLeftTransfer &) {
    } catch (...) {
        ReportUnloggable(M + " (" + ErrorText(std::current_exception()) + ")");
    }
}

void TXModem::ReportWait(const TXModemSender &sender) {
    if (!Wait) return;
    const std::weak_ptr<const bool> alive = FAlive;
    const std::uint32_t transfer = FTransfer;
    const TLogEvent event = Wait;
    event(sender, std::string());
    if (alive.expired() || FTransfer != transfer) throw TLeftTransfer{};
}

void TXModem::ThrowIfEnded() {
    if (FCancel) throw ECancelException();
    if (FLostReason) throw EConnectionLost(*FLostReason);
}

void TXModem::Succeed() {
    ClosePort();
    ReportWait(&Stream);
}

void TXModem::Fail(const std::exception_ptr &error) noexcept {
    ClosePort();
    const std::weak_ptr<const bool> alive = FAlive;
    const std::uint32_t transfer = FTransfer;
    // The report still tells the try that failed last.
    ReportFailure(error);
    if (!alive.expired() && FTransfer == transfer) FStartTry = 0;
}

void TXModem::ReportFailure(const std::exception_ptr &error) noexcept {
    try {
        if (const auto reason = LostLineReason(error)) Log("Line lost: " + *reason);
        ReportWait(error);
    } catch (const TLeftTransfer &) {
    } catch (...) {
        // The failure report was the transfer's last word and it did not arrive.
        LogUnreported("Failure report failed: " + ErrorText(std::current_exception()) + " (after: " + ErrorText(error) +
                      ")");
    }
}

void TXModem::Process() {
    ClosePort();
    ++FTransfer;
    Stream.Clear();
    FBuffer.clear();
    FLostReason.reset();
    FCancel = false;
    FErrorCount = 0;
    FStartTry = 0;
    FRunning = true;
    try {
        std::unique_ptr<IBytePort> port = FPortFactory(PortNumber);
        port->SetOnRead([this](std::span<const std::uint8_t> bytes) { ComPortBufferedRead(bytes); });
        port->SetOnLost([this](const std::string &reason) { ComPortLost(reason); });
        FComPort = std::move(port);
        FPollTmr.Start(Timings.Poll);
        ReportWait(this);
        RequestStart();
        ReceiveWhilePossible(false);
    } catch (const TLeftTransfer &) {
    } catch (...) {
        Fail(std::current_exception());
    }
}

void TXModem::PollTmrTimer() {
    // A tick already on its way when the transfer ended must not end it again.
    if (!FRunning) return;
    try {
        ReceiveWhilePossible(true);
    } catch (const TLeftTransfer &) {
    } catch (...) {
        Fail(std::current_exception());
    }
}

void TXModem::ReceiveWhilePossible(bool afterPoll) {
    std::string got;
    while (FRunning && Receive(got, afterPoll)) {
        afterPoll = false;
        Received(got);
    }
}

void TXModem::Await(TAwait then, std::size_t C, std::chrono::milliseconds t) {
    FAwait = then;
    FAwaitCount = C;
    FAwaitLimit = t;
    FAwaitFrom = FClock.Now();
}

bool TXModem::Receive(std::string &got, bool afterPoll) {
    const bool complete = FBuffer.size() >= FAwaitCount;
    if (afterPoll) {
        ThrowIfEnded();
        if (!complete && FClock.Now() - FAwaitFrom <= FAwaitLimit) {
            ReportWait(this);
            return false;
        }
    } else if (!complete) {
        ReportWait(this);
        return false;
    }
    ThrowIfEnded();

    got.clear();
    if (complete) {
        const auto end = FBuffer.begin() + static_cast<std::ptrdiff_t>(FAwaitCount);
        got.assign(FBuffer.begin(), end);
        FBuffer.erase(FBuffer.begin(), end);
    } else {
        // What did arrive stays buffered for the next read.
        Log("Recv: Length(FBuffer) < _C_");
        ReportWait(this);
        return true;
    }
    Log("Recv: " + DoDump(AsBytes(got)));
    ReportWait(this);
    ThrowIfEnded();
    return true;
}

void TXModem::Received(const std::string &got) {
    switch (FAwait) {
    case TAwait::StartReply:
        if (got.empty()) {
            Log("recv error: getc timeout in start sequence");
            ++FErrorCount;
            RequestStart();
        } else if (ByteAt(got, 0) != kSoh) {
            Log("hz");
            ++FErrorCount;
            RequestStart();
        } else {
            FStartTry = 0;
            FExpected = 1;
            FAnyBlockTaken = false;
            PacketStart(got);
        }
        return;
    case TAwait::PacketStart: PacketStart(got); return;
    case TAwait::BlockNumber:
        FBlockNumber = got.empty() ? std::nullopt : std::optional<std::uint8_t>(ByteAt(got, 0));
        Await(TAwait::Complement, 1, Timings.PacketTimeout);
        return;
    case TAwait::Complement: CheckBlockNumber(got); return;
    case TAwait::Body: TakeBody(got); return;
    }
}

// The exchange, receiver's view ("->" we send, "<-" we get):
//   -> 43 ('C')              up to 16 times, 10 s each, until SOH arrives
//   <- 01 01 FE <128> hi lo  block 1; -> 06 (ACK) when the CRC fits, else 15 (NAK)
//   <- 01 02 FD <128> hi lo  ... numbers wrap from FF to 00
//   <- 04 (EOT)              -> 06
void TXModem::RequestStart() {
    if (FErrorCount >= kStartAttempts) {
        Log("error_count reached " + std::to_string(FErrorCount) + ", aborting.");
        throw ETimeoutException();
    }
    FStartTry = FErrorCount + 1;
    Send(kCrcRequest);
    Await(TAwait::StartReply, 1, Timings.StartTimeout);
}

// The first byte of a packet, or the end of the file.
void TXModem::PacketStart(const std::string &h) {
    if (!h.empty() && ByteAt(h, 0) == kEot) {
        Send(kAck);
        Log("done");
        Succeed();
        return;
    }
    if (h.empty() || ByteAt(h, 0) != kSoh) {
        Log("error 2");
        throw ETimeoutException();
    }
    Await(TAwait::BlockNumber, 1, Timings.PacketTimeout);
}

void TXModem::CheckBlockNumber(const std::string &complementText) {
    const std::uint8_t number = FBlockNumber.value_or(0);
    const std::uint8_t complement =
        complementText.empty() ? 0 : static_cast<std::uint8_t>(0xFF - ByteAt(complementText, 0));
    const bool numberIntact = FBlockNumber && !complementText.empty() && number == complement;
    const std::uint8_t previous = static_cast<std::uint8_t>(FExpected - 1);

    if (numberIntact && FAnyBlockTaken && number == previous) {
        FBlockKind = TBlockKind::Repeated;
    } else if (number != complement || number != FExpected) {
        Log("Bad sequence");
        FBlockKind = TBlockKind::Misnumbered;
    } else {
        FBlockKind = TBlockKind::Next;
    }
    // The body is read whichever the number: it is the only way past the packet.
    Await(TAwait::Body, kPacketBody, Timings.PacketTimeout);
}

// The 130 bytes after the block number. A body that never completes ends the transfer, since a
// partial one cannot be checked or skipped.
void TXModem::TakeBody(const std::string &body) {
    if (body.empty()) throw ETimeoutException();
    bool requestRetransmission = false;
    switch (FBlockKind) {
    case TBlockKind::Repeated:
        // Our ACK of this block was lost on the line and the sender tries
        // again: acknowledge it once more, but keep the first copy only.
        Log("Repeated packet");
        Send(kAck);
        break;
    case TBlockKind::Misnumbered: requestRetransmission = true; break;
    case TBlockKind::Next: {
        const std::uint16_t received =
            static_cast<std::uint16_t>(ByteAt(body, kBlockPayload) * 256 + ByteAt(body, kBlockPayload + 1));
        if (CheckCRCCalc(body, kBlockPayload) == received) {
            Stream.Write(body.data(), kBlockPayload);
            Log("Packet");
            Send(kAck);
            FExpected = static_cast<std::uint8_t>(FExpected + 1);
            FAnyBlockTaken = true;
        } else {
            Log("Bad CRC");
            requestRetransmission = true;
        }
        break;
    }
    }
    if (requestRetransmission) {
        Log("recv error: purge, requesting retransmission (NAK)");
        Send(kNak);
    }
    Await(TAwait::PacketStart, 1, Timings.PacketTimeout);
}

void TXModem::Send(std::uint8_t D) {
    const std::uint8_t bytes[] = {D};
    WriteToInstrument(*FComPort, bytes);
    Log("Send: " + DoDump(bytes));
    ReportWait(this);
}

}  // namespace velinta
