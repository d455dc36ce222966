#include "core/protocol/xmodem.h"

#include "core/common/errors.h"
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

}  // namespace

TXModem::TXModem(TBytePortFactory portFactory, std::shared_ptr<IClock> clock)
    : FPortFactory(std::move(portFactory)), FClock(clock ? std::move(clock) : std::make_shared<TSystemClock>()) {}

TXModem::~TXModem() = default;

void TXModem::Cancel() { FCancel = true; }

void TXModem::ComPortBufferedRead(std::span<const std::uint8_t> bytes) {
    {
        std::lock_guard lock(FCriticalSection);
        FBuffer.insert(FBuffer.end(), bytes.begin(), bytes.end());
    }
    Log("Data: " + BToStr(bytes));
}

void TXModem::ComPortLost(const std::string &reason) {
    std::lock_guard lock(FCriticalSection);
    if (!FLostReason) FLostReason = reason;
}

void TXModem::Log(const std::string &M) {
    if (LogEvent) LogEvent(this, M);
}

void TXModem::LogUnreported(const std::string &M) noexcept {
    try {
        Log(M);
    } catch (...) {
        ReportUnloggable(M + " (" + ErrorText(std::current_exception()) + ")");
    }
}

void TXModem::ReportWait(const TXModemSender &sender) {
    if (Wait) Wait(sender, std::string());
}

void TXModem::ThrowIfEnded() {
    if (FCancel) throw ECancelException();
    std::lock_guard lock(FCriticalSection);
    if (FLostReason) throw EConnectionLost(*FLostReason);
}

void TXModem::ReportFailure(const std::exception_ptr &error) noexcept {
    try {
        if (const auto reason = LostLineReason(error)) Log("Line lost: " + *reason);
        ReportWait(error);
    } catch (...) {
        // The failure report was the transfer's last word and it did not arrive.
        LogUnreported("Failure report failed: " + ErrorText(std::current_exception()) + " (after: " + ErrorText(error) +
                      ")");
    }
}

bool TXModem::BufferHolds(std::size_t count) {
    std::lock_guard lock(FCriticalSection);
    return FBuffer.size() >= count;
}

void TXModem::Process() {
    Stream.Clear();
    FCancel = false;
    FStartTry = 0;
    FComPort.reset();
    try {
        {
            std::lock_guard lock(FCriticalSection);
            FBuffer.clear();
            FLostReason.reset();
        }
        FComPort = FPortFactory(PortNumber);
        FComPort->SetOnRead([this](std::span<const std::uint8_t> bytes) { ComPortBufferedRead(bytes); });
        FComPort->SetOnLost([this](const std::string &reason) { ComPortLost(reason); });
        ProcessIn();
        FComPort->SetOnRead(nullptr);
        FComPort->SetOnLost(nullptr);
    } catch (...) {
        ReportFailure(std::current_exception());
    }
    if (FComPort) {
        FComPort->SetOnRead(nullptr);
        FComPort->SetOnLost(nullptr);
    }
    FComPort.reset();
    FStartTry = 0;
}

std::string TXModem::Recv(std::size_t C, std::chrono::milliseconds t) {
    const auto start = FClock->Now();
    while (!BufferHolds(C)) {
        ReportWait(this);
        FClock->Sleep(Timings.Poll);
        ThrowIfEnded();
        if (FClock->Now() - start > t) break;
    }
    ThrowIfEnded();

    std::string result;
    {
        std::lock_guard lock(FCriticalSection);
        if (FBuffer.size() >= C) {
            result.assign(FBuffer.begin(), FBuffer.begin() + static_cast<std::ptrdiff_t>(C));
            FBuffer.erase(FBuffer.begin(), FBuffer.begin() + static_cast<std::ptrdiff_t>(C));
        }
    }
    if (result.size() < C) {
        // What did arrive stays buffered for the next call.
        Log("Recv: Length(FBuffer) < _C_");
        ReportWait(this);
        return {};
    }
    Log("Recv: " + DoDump(AsBytes(result)));
    ReportWait(this);
    ThrowIfEnded();
    return result;
}

void TXModem::Send(const std::string &D) {
    const Bytes bytes = StringToBytes(D);
    WriteToInstrument(*FComPort, bytes);
    Log("Send: " + DoDump(bytes));
    ReportWait(this);
}

std::string TXModem::RecvBody() {
    std::string body = Recv(kPacketBody, Timings.PacketTimeout);
    if (body.empty()) throw ETimeoutException();
    return body;
}

// The exchange, receiver's view ("->" we send, "<-" we get):
//   -> 43 ('C')              up to 16 times, 10 s each, until SOH arrives
//   <- 01 01 FE <128> hi lo  block 1; -> 06 (ACK) when the CRC fits, else 15 (NAK)
//   <- 01 02 FD <128> hi lo  ... numbers wrap from FF to 00
//   <- 04 (EOT)              -> 06
void TXModem::ProcessIn() {
    const std::string ack(1, static_cast<char>(kAck));
    const std::string nak(1, static_cast<char>(kNak));
    const std::string crcRequest(1, static_cast<char>(kCrcRequest));

    ReportWait(this);

    int errorCount = 0;
    std::string h;
    while (true) {
        if (errorCount >= kStartAttempts) {
            Log("error_count reached " + std::to_string(errorCount) + ", aborting.");
            throw ETimeoutException();
        }
        FStartTry = errorCount + 1;
        Send(crcRequest);
        h = Recv(1, Timings.StartTimeout);
        if (h.empty()) {
            Log("recv error: getc timeout in start sequence");
            ++errorCount;
        } else if (ByteAt(h, 0) != kSoh) {
            Log("hz");
            ++errorCount;
        } else {
            break;
        }
    }
    FStartTry = 0;

    std::uint8_t expected = 1;
    bool anyBlockTaken = false;
    while (true) {
        if (!h.empty() && ByteAt(h, 0) == kEot) {
            Send(ack);
            Log("done");
            ReportWait(&Stream);
            return;
        }
        if (h.empty() || ByteAt(h, 0) != kSoh) {
            Log("error 2");
            throw ETimeoutException();
        }

        const std::string numberText = Recv(1, Timings.PacketTimeout);
        const std::string complementText = Recv(1, Timings.PacketTimeout);
        const std::uint8_t number = numberText.empty() ? 0 : ByteAt(numberText, 0);
        const std::uint8_t complement =
            complementText.empty() ? 0 : static_cast<std::uint8_t>(0xFF - ByteAt(complementText, 0));
        const bool numberIntact = !numberText.empty() && !complementText.empty() && number == complement;
        const std::uint8_t previous = static_cast<std::uint8_t>(expected - 1);

        bool requestRetransmission = false;
        if (numberIntact && anyBlockTaken && number == previous) {
            // Our ACK of this block was lost on the line and the sender tries
            // again: acknowledge it once more, but keep the first copy only.
            RecvBody();
            Log("Repeated packet");
            Send(ack);
        } else if (number != complement || number != expected) {
            Log("Bad sequence");
            RecvBody();
            requestRetransmission = true;
        } else {
            const std::string body = RecvBody();
            const std::uint16_t received =
                static_cast<std::uint16_t>(ByteAt(body, kBlockPayload) * 256 + ByteAt(body, kBlockPayload + 1));
            if (CheckCRCCalc(body, kBlockPayload) == received) {
                Stream.Write(body.data(), kBlockPayload);
                Log("Packet");
                Send(ack);
                expected = static_cast<std::uint8_t>(expected + 1);
                anyBlockTaken = true;
            } else {
                Log("Bad CRC");
                requestRetransmission = true;
            }
        }
        if (requestRetransmission) {
            Log("recv error: purge, requesting retransmission (NAK)");
            Send(nak);
        }
        h = Recv(1, Timings.PacketTimeout);
    }
}

}  // namespace velinta
