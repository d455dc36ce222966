// The XMODEM receiver against a line that says anything. Its poll timer is
// fake: between two polls the world reads one script step (bytes from the
// line, a jump of the clock past a time-out, a cancel, a lost line, a refused
// write; see fuzz_scripts.h), so every time-out passes without waiting.
// Whatever the line says:
//   - each transfer ends with exactly one final report, and nothing is
//     reported or written after it;
//   - the received stream only ever grows by whole 128-byte payloads, each
//     taken from a packet on the line with the next block number, its
//     complement and a matching CRC, in line order;
//   - the receiver writes nothing but single 'C', ACK and NAK bytes;
//   - after a cancel, a lost line or a refused write the transfer ends at
//     once, with that reason.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "core/common/errors.h"
#include "core/common/memory_stream.h"
#include "core/protocol/xmodem.h"
#include "core/protocol/xmodem_helpers.h"
#include "fuzz_scripts.h"

using namespace velinta;
using namespace velinta::fuzz;
using namespace velinta::fuzz::xmodem_script;

namespace {

constexpr std::size_t kHeaderBytes = 3;  // SOH, block number, complement
constexpr std::size_t kPacketLength = kHeaderBytes + kBlockPayload + 2;
// Once the script is over every poll jumps past the longest time-out.
constexpr std::chrono::seconds kExhaustedStep{61};

// Names the broken invariant on the way down, for the crash report.
#define CHECK(condition) CheckThat((condition), #condition, __LINE__)

void CheckThat(bool condition, const char *text, int line) {
    if (condition) return;
    std::fprintf(stderr, "broken invariant at line %d: %s\n", line, text);
    std::abort();
}

// CRC-16/XMODEM written out again, so that the check does not lean on the
// receiver's own helper.
std::uint16_t Crc16(std::span<const std::uint8_t> bytes) {
    constexpr std::uint16_t kPolynomial = 0x1021;
    std::uint16_t crc = 0;
    for (const std::uint8_t b : bytes) {
        for (int bit = 7; bit >= 0; --bit) {
            const bool top = ((crc >> 15) ^ (b >> bit)) & 1;
            crc = static_cast<std::uint16_t>(crc << 1);
            if (top) crc ^= kPolynomial;
        }
    }
    return crc;
}

// Why the script ended the transfer, if it did.
enum class Ending { None, Cancel, Lost };

class XModemWorld final : public IClock, public ITickTimer {
public:
    explicit XModemWorld(std::span<const std::uint8_t> data) : FScript(data) {}

    void Run() {
        TXModem receiver(
            *this, [this](const std::string &) { return OpenPort(); }, *this);
        receiver.PortNumber = "/dev/ttyUVK0";
        receiver.Wait = [this](const TXModemSender &sender, const std::string &) { OnWait(sender); };
        FReceiver = &receiver;
        do {
            RunTransfer(receiver);
        } while (!FScript.AtEnd());
        FReceiver = nullptr;
    }

    // IClock
    std::chrono::steady_clock::time_point Now() const override { return FNow; }
    TDateTime LocalNow() const override { return 0; }

    // ITickTimer
    void Start(std::chrono::milliseconds interval) override {
        FTimerRunning = true;
        FTickInterval = interval;
    }
    void Stop() override { FTimerRunning = false; }

private:
    class Port final : public IBytePort {
    public:
        explicit Port(XModemWorld &world) : FWorld(world) {}
        ~Port() override {
            FWorld.FOnRead = nullptr;
            FWorld.FOnLost = nullptr;
            FWorld.FWriteLost.reset();
        }
        void Write(std::span<const std::uint8_t> bytes) override { FWorld.OnWrite(bytes); }
        std::optional<std::string> LineLost() const override { return FWorld.FWriteLost; }
        void SetOnRead(TBytesEvent handler) override { FWorld.FOnRead = std::move(handler); }
        void SetOnLost(TLostEvent handler) override { FWorld.FOnLost = std::move(handler); }

    private:
        XModemWorld &FWorld;
    };

    std::unique_ptr<IBytePort> OpenPort() {
        if (FOpenFails) throw EComPortError("no such port", kPortErrorMissing);
        return std::make_unique<Port>(*this);
    }

    void RunTransfer(TXModem &receiver) {
        FOpenFails = (FScript.Byte() & kTransferOpenFails) != 0;
        FLine.clear();
        FLineTaken = 0;
        FStreamSize = 0;
        FBlocks = 0;
        FFinals = 0;
        FEnding = Ending::None;
        FFailWrite = false;
        receiver.Process();
        while (FTimerRunning) {
            FNow += FTickInterval;
            Step();
            receiver.PollTmrTimer();
        }
        CHECK(FFinals == 1);
        CheckStreamGrowth();
    }

    void Step() {
        CheckStreamGrowth();
        if (FScript.AtEnd()) {
            FNow += kExhaustedStep;
            return;
        }
        const std::uint8_t step = FScript.Byte();
        if (step < kFirstControl) {
            Deliver(FScript.Take(step + 1u));
            return;
        }
        switch (FoldControl<Control>(step, kControls)) {
        case Control::Idle: break;
        case Control::Advance: FNow += std::chrono::seconds(FScript.Byte()); break;
        case Control::Cancel:
            NoteEnding(Ending::Cancel);
            FReceiver->Cancel();
            break;
        case Control::LineLost:
            if (const auto onLost = FOnLost) {
                NoteEnding(Ending::Lost);
                onLost("line hung up");
            }
            break;
        case Control::FailNextWrite: FFailWrite = true; break;
        case Control::Count_: break;
        }
    }

    void NoteEnding(Ending ending) {
        if (FEnding == Ending::None) FEnding = ending;
    }

    void Deliver(std::span<const std::uint8_t> bytes) {
        if (const auto onRead = FOnRead) {
            FLine.insert(FLine.end(), bytes.begin(), bytes.end());
            onRead(bytes);
        }
    }

    void OnWrite(std::span<const std::uint8_t> bytes) {
        CHECK(FFinals == 0);
        // Ended transfers stop at their next poll, before they could write.
        CHECK(FEnding == Ending::None);
        CHECK(bytes.size() == 1 && (bytes[0] == kCrcRequest || bytes[0] == kAck || bytes[0] == kNak));
        CheckStreamGrowth();
        if (FFailWrite) {
            FFailWrite = false;
            NoteEnding(Ending::Lost);
            FWriteLost = "write: I/O error";
            throw EComPortError("Error writing port /dev/ttyUVK0", 0);
        }
    }

    void OnWait(const TXModemSender &sender) {
        CHECK(FFinals == 0);
        CheckStreamGrowth();
        if (std::holds_alternative<TXModem *>(sender)) {
            CHECK(std::get<TXModem *>(sender) == FReceiver);
            return;
        }
        ++FFinals;
        if (const auto *stream = std::get_if<TMemoryStream *>(&sender)) {
            CHECK(*stream == &FReceiver->Stream);
            CHECK(FEnding == Ending::None);
            return;
        }
        const std::exception_ptr error = std::get<std::exception_ptr>(sender);
        CHECK(error != nullptr);
        CheckFailure(error);
    }

    void CheckFailure(const std::exception_ptr &error) const {
        try {
            std::rethrow_exception(error);
        } catch (const ECancelException &) {
            CHECK(FEnding == Ending::Cancel);
        } catch (const EConnectionLost &) {
            CHECK(FEnding == Ending::Lost);
        } catch (const ETimeoutException &) {
            CHECK(FEnding == Ending::None);
        } catch (const EComPortError &) {
            CHECK(FOpenFails);
        } catch (...) {
            CHECK(false);
        }
    }

    // The stream may only have grown by the payload of the next good packet on the line.
    void CheckStreamGrowth() {
        const Bytes &stream = FReceiver->Stream.Data();
        if (stream.size() == FStreamSize) return;
        CHECK(stream.size() == FStreamSize + kBlockPayload);
        const auto payload = std::span(stream).subspan(FStreamSize, kBlockPayload);
        CHECK(TakeGoodPacket(payload, static_cast<std::uint8_t>(FBlocks + 1)));
        FStreamSize = stream.size();
        ++FBlocks;
    }

    // Finds the packet with this number and payload after the last one taken.
    bool TakeGoodPacket(std::span<const std::uint8_t> payload, std::uint8_t number) {
        const std::uint16_t crc = Crc16(payload);
        for (std::size_t at = FLineTaken; at + kPacketLength <= FLine.size(); ++at) {
            const std::uint8_t *p = FLine.data() + at;
            if (p[0] != kSoh || p[1] != number || p[2] != static_cast<std::uint8_t>(0xFF - number)) continue;
            if (!std::equal(payload.begin(), payload.end(), p + kHeaderBytes)) continue;
            const std::uint8_t *tail = p + kHeaderBytes + kBlockPayload;
            if (tail[0] != (crc >> 8) || tail[1] != (crc & 0xFF)) continue;
            FLineTaken = at + kPacketLength;
            return true;
        }
        return false;
    }

    ScriptReader FScript;
    std::chrono::steady_clock::time_point FNow{};
    bool FTimerRunning = false;
    std::chrono::milliseconds FTickInterval{0};
    TXModem *FReceiver = nullptr;
    IBytePort::TBytesEvent FOnRead;
    IBytePort::TLostEvent FOnLost;
    std::optional<std::string> FWriteLost;  // the line is gone for this reason: the write failed on it

    bool FOpenFails = false;
    bool FFailWrite = false;
    Ending FEnding = Ending::None;
    Bytes FLine;  // every byte the line delivered in this transfer
    std::size_t FLineTaken = 0;
    std::size_t FStreamSize = 0;
    std::size_t FBlocks = 0;
    int FFinals = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    XModemWorld world(std::span(data, size));
    world.Run();
    return 0;
}
