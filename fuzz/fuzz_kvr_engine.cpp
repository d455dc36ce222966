// The KVR engine against a line that says anything: downloads and program
// exchanges fed arbitrary reply bytes in arbitrary chunks, with the clock, the
// 100 ms tick, cancels, refused writes and a lost line where the script puts
// them (the script format is in fuzz_scripts.h). Whatever the line says:
//   - every exchange ends with exactly one final report, and nothing is
//     reported between that report and the next start;
//   - a final report carries a stream or an exception, never both, and comes
//     with the port closed and the timer stopped;
//   - progress reports A <= B, and neither goes back within an exchange;
//   - a download writes its request and one-byte block answers 00/FF only, a
//     program exchange its request only;
//   - a downloaded stream is the 17-byte header and the 2N bytes it announces,
//     and comes with that header decoded; no other report carries a header;
//   - Cancel ends the running exchange with "Cancel" before it returns.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/common/date_time.h"
#include "core/common/errors.h"
#include "core/common/memory_stream.h"
#include "core/data/kvr_header.h"
#include "core/protocol/kvr_engine.h"
#include "core/protocol/kvr_frames.h"
#include "core/protocol/kvr_program.h"
#include "fuzz_scripts.h"
#include "support/fake_line.h"

using namespace velinta;
using namespace velinta::kvr;
using namespace velinta::fuzz;
using namespace velinta::fuzz::kvr_script;

namespace {

constexpr int kLeapYear = 2024;
constexpr int kCommonYear = 2025;
constexpr double kMinutesPerDay = 24.0 * 60.0;
// Ending an exchange needs at most a few handled replies and then the 5 s of
// silence; 20 s of ticks is ample.
constexpr int kDrainTicks = 200;

// Names the broken invariant on the way down, for the crash report.
#define CHECK(condition) CheckThat((condition), #condition, __LINE__)

void CheckThat(bool condition, const char *text, int line) {
    if (condition) return;
    std::fprintf(stderr, "broken invariant at line %d: %s\n", line, text);
    std::abort();
}

bool IsCancel(const std::exception *e) {
    return dynamic_cast<const ECancelException *>(e) != nullptr && std::string(e->what()) == "Cancel";
}

enum class Kind { Download, Program };

// What the owner does from inside a callback, once.
enum class FromReport { Nothing, StartDownload, StartProgram, Drop };

class KvrWorld final : public test::TFakeClock, public test::TFakeLine {
public:
    explicit KvrWorld(std::span<const std::uint8_t> data) : FScript(data) {
        const bool leap = (FScript.Byte() & kSetupLeapYear) != 0;
        localNow = EncodeDate(leap ? kLeapYear : kCommonYear, 2, 28) + EncodeTime(23, 58, 0);
    }

    void Run() {
        while (!FScript.AtEnd()) Step();
        Drain();
    }

    // The engine's port factory.
    std::unique_ptr<IBytePort> Open(const std::string &) {
        CHECK(!portOpen);
        if (FOpenFails) {
            FOpenFails = false;
            throw EComPortError("no such port", kPortErrorMissing);
        }
        return OpenPort();
    }

private:
    // A line lost on a write is back for the next opening.
    void Closed() override { writeLost.reset(); }

    void Step() {
        const std::uint8_t step = FScript.Byte();
        if (step < kFirstControl) {
            Deliver(FScript.Take(step + 1u));
            return;
        }
        switch (FoldControl<Control>(step, kControls)) {
        case Control::AdvanceShort: Advance(std::chrono::milliseconds(FScript.Byte() * kShortStepMs)); break;
        case Control::AdvanceLong: Advance(std::chrono::milliseconds(FScript.Byte() * kLongStepMs)); break;
        case Control::StrayTick:
            if (FEngine) FEngine->TimeoutTmrTimer();
            break;
        case Control::Cancel: CancelNow(); break;
        case Control::FailNextWrite:
            FFailWrite = true;
            FFailWriteAsLost = (FScript.Byte() & 1) != 0;
            break;
        case Control::LineLost: LoseLine(); break;
        case Control::StartDownload: StartExchange(Kind::Download, {}); break;
        case Control::StartProgram: StartExchange(Kind::Program, ReadProgram()); break;
        case Control::NextFromReport:
            FFromReport = (FScript.Byte() & 1) != 0 ? FromReport::StartProgram : FromReport::StartDownload;
            break;
        case Control::DropFromReport: FFromReport = FromReport::Drop; break;
        case Control::CancelFromProgress: FCancelFromProgress = true; break;
        case Control::DropFromProgress: FDropFromProgress = true; break;
        case Control::OpenFailsOnce: FOpenFails = true; break;
        case Control::Count_: break;
        }
    }

    TKVRProgramChoice ReadProgram() {
        const std::uint8_t flags = FScript.Byte();
        const std::uint8_t days = FScript.Byte();
        const std::uint8_t minutes = FScript.Byte();
        TKVRProgramChoice args;
        args.StartManual = (flags & kProgramManual) != 0;
        args.Range = static_cast<TADCRange>(((flags >> kProgramRangeShift) & kProgramRangeMask) %
                                            (static_cast<int>(TADCRange::arAuto) + 1));
        args.Period = static_cast<TADCPeriod>(((flags >> kProgramPeriodShift) & kProgramPeriodMask) %
                                              (static_cast<int>(TADCPeriod::apContinuous) + 1));
        args.ChannelsCount = 1 + (days & 1);
        args.StartDate = localNow + days + minutes / kMinutesPerDay;
        return args;
    }

    TKVRFrm &Engine() {
        if (!FEngine) {
            FEngine = std::make_unique<TKVRFrm>(
                *this, [this](const std::string &portName) { return Open(portName); }, *this);
            FEngine->PortNumber = "/dev/ttyKVR0";
            FEngine->OnFinished = [this](TMemoryStream *s, const TKVRHeader *h, const std::exception *e) {
                OnReport(s, h, e);
            };
            FEngine->OnProgress = [this](std::int32_t a, std::int32_t b) { OnProgress(a, b); };
        }
        return *FEngine;
    }

    void StartExchange(Kind kind, const TKVRProgramChoice &args) {
        if (FActive) return;  // one exchange at a time, as the owner keeps it
        TKVRFrm &engine = Engine();
        FActive = true;
        ++FExchange;
        FKind = kind;
        FArgs = args;
        FWrites = 0;
        FCancelled = false;
        FLastA = FLastB = -1;
        if (kind == Kind::Download) {
            engine.GetDataActExecute();
        } else {
            engine.SetProgramActExecute(args);
        }
    }

    void LoseLine() { TFakeLine::LoseLine("line hung up"); }

    void Advance(std::chrono::milliseconds span) {
        AdvanceClock(span, [this] {
            if (FEngine) FEngine->TimeoutTmrTimer();
        });
    }

    void CancelNow() {
        if (!FEngine) return;
        const std::uint32_t exchange = FExchange;
        const bool running = FActive;
        if (running) {
            FCancelled = true;
        } else {
            FIdleCancel = true;  // a Cancel with nothing running is still answered once
        }
        FEngine->Cancel();
        if (running) CHECK(FLastCancelled == exchange);
        CHECK(!FIdleCancel);
    }

    void Written(std::span<const std::uint8_t> bytes) override {
        CHECK(FActive && portOpen);
        if (FWrites++ == 0) {
            CHECK(bytes.size() == kRequestLength);
            if (FKind == Kind::Download) {
                const auto request = BuildGetDataFrame();
                CHECK(std::equal(bytes.begin(), bytes.end(), request.begin()));
            } else {
                const auto request = BuildProgramFrame(localNow, FArgs.StartDate, FArgs.StartManual, FArgs.Range,
                                                       FArgs.Period, FArgs.ChannelsCount);
                CHECK(std::equal(bytes.begin(), bytes.end(), request.begin()));
            }
        } else {
            CHECK(FKind == Kind::Download);
            CHECK(bytes.size() == 1 && (bytes[0] == kBlockGood || bytes[0] == kBlockBad));
        }
        if (FFailWrite) {
            FFailWrite = false;
            if (FFailWriteAsLost) writeLost = "write: I/O error";
            throw EComPortError("Error writing port /dev/ttyKVR0", EIO);
        }
    }

    void OnProgress(std::int32_t a, std::int32_t b) {
        CHECK(FActive && FKind == Kind::Download);
        CHECK(a <= b);
        CHECK(a >= FLastA && b >= FLastB);
        FLastA = a;
        FLastB = b;
        if (FCancelFromProgress) {
            FCancelFromProgress = false;
            CancelNow();
        } else if (FDropFromProgress) {
            // The owner throws the engine away in mid-download: it ends quietly.
            FDropFromProgress = false;
            FActive = false;
            FEngine.reset();
            CHECK(!portOpen && !timerRunning);
        }
    }

    void OnReport(TMemoryStream *s, const TKVRHeader *h, const std::exception *e) {
        if (!FActive) {
            CHECK(FIdleCancel && s == nullptr && h == nullptr && IsCancel(e));
            FIdleCancel = false;
            return;
        }
        FActive = false;
        CHECK((s != nullptr) != (e != nullptr));
        CHECK(!portOpen && !timerRunning);
        if (FCancelled) CHECK(IsCancel(e));
        if (IsCancel(e)) FLastCancelled = FExchange;
        const bool downloaded = s != nullptr && FKind == Kind::Download;
        CHECK((h != nullptr) == downloaded);
        if (downloaded) CheckDownloadedStream(*s, *h);

        const FromReport next = FFromReport;
        FFromReport = FromReport::Nothing;
        switch (next) {
        case FromReport::Nothing: break;
        case FromReport::StartDownload: StartExchange(Kind::Download, {}); break;
        case FromReport::StartProgram: StartExchange(Kind::Program, TKVRProgramChoice{}); break;
        case FromReport::Drop: FEngine.reset(); break;
        }
    }

    static void CheckDownloadedStream(const TMemoryStream &stream, const TKVRHeader &header) {
        const Bytes &data = stream.Data();
        CHECK(data.size() >= kKVRHeaderSize);
        const TKVRHeader decoded = TKVRHeader::Decode(std::span(data).first<kKVRHeaderSize>());
        CHECK(header.Encode() == decoded.Encode());
        CHECK(data.size() == kKVRHeaderSize + 2u * decoded.WordCount);
    }

    // The script is over: time passes until the running exchange has ended.
    void Drain() {
        for (int i = 0; i < kDrainTicks && FActive; ++i) Advance(TKVRFrm::kTickInterval);
        CHECK(!FActive);
    }

    ScriptReader FScript;
    bool FOpenFails = false;
    bool FFailWrite = false;
    bool FFailWriteAsLost = false;

    std::unique_ptr<TKVRFrm> FEngine;
    bool FActive = false;
    Kind FKind = Kind::Download;
    TKVRProgramChoice FArgs;
    int FWrites = 0;
    bool FCancelled = false;
    bool FIdleCancel = false;
    std::uint32_t FExchange = 0;
    std::uint32_t FLastCancelled = 0;
    std::int32_t FLastA = -1;
    std::int32_t FLastB = -1;
    FromReport FFromReport = FromReport::Nothing;
    bool FCancelFromProgress = false;
    bool FDropFromProgress = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    KvrWorld world(std::span(data, size));
    world.Run();
    return 0;
}
