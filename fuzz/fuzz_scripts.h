#pragma once

// The byte scripts the protocol targets read, shared with the seed writer so
// that seeds and targets cannot drift apart.
//
// A script is a row of steps. A step byte below kFirstControl delivers the
// next (byte + 1) script bytes as one chunk from the line; any other byte is
// a control step, folded onto the controls the target knows, some of which
// take one argument byte. A script that runs out reads as zeros where an
// argument is missing, and the target then lets time pass until the exchange
// has ended.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace velinta::fuzz {

using ScriptBytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kFirstControl = 0x80;
inline constexpr std::size_t kMaxChunk = kFirstControl;

// Reads a script front to back; past its end every read gives zero.
class ScriptReader {
public:
    explicit ScriptReader(std::span<const std::uint8_t> script) : FScript(script) {}

    bool AtEnd() const { return FAt >= FScript.size(); }
    std::uint8_t Byte() { return AtEnd() ? 0 : FScript[FAt++]; }
    // Up to `count` bytes; fewer at the end of the script.
    std::span<const std::uint8_t> Take(std::size_t count) {
        const std::size_t n = std::min(count, FScript.size() - std::min(FAt, FScript.size()));
        const auto taken = FScript.subspan(std::min(FAt, FScript.size()), n);
        FAt += n;
        return taken;
    }

private:
    std::span<const std::uint8_t> FScript;
    std::size_t FAt = 0;
};

// Folds a control byte onto one of `count` controls numbered from kFirstControl.
template <typename Control>
Control FoldControl(std::uint8_t step, std::uint8_t count) {
    return static_cast<Control>(kFirstControl + (step - kFirstControl) % count);
}

// Appends delivery steps that hand `bytes` to the receiver in chunks of at most `chunk`.
inline void AppendDelivery(ScriptBytes &script, std::span<const std::uint8_t> bytes, std::size_t chunk = kMaxChunk) {
    chunk = std::clamp<std::size_t>(chunk, 1, kMaxChunk);
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        const std::size_t n = std::min(chunk, bytes.size() - at);
        script.push_back(static_cast<std::uint8_t>(n - 1));
        script.insert(script.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
}

namespace kvr_script {

// The first script byte: bit 0 puts the local clock into a leap year, so that
// a header dated 29 February is valid or not by the script's choice.
inline constexpr std::uint8_t kSetupLeapYear = 0x01;

enum class Control : std::uint8_t {
    AdvanceShort = kFirstControl,  // arg: the clock moves arg x 10 ms, firing the ticks that fall due
    AdvanceLong,                   // arg: the clock moves arg x 100 ms
    StrayTick,                     // the tick callback arrives without the clock moving
    Cancel,
    FailNextWrite,   // arg bit 0: the write reports a lost line, else a refusal
    LineLost,        // the port reports that the instrument has gone
    StartDownload,   // ignored while an exchange runs
    StartProgram,    // args: flags, start day offset, start minute offset
    NextFromReport,  // arg bit 0: the final report starts a program exchange, else a download
    DropFromReport,  // the final report destroys the engine
    CancelFromProgress,
    DropFromProgress,  // the next progress report destroys the engine
    OpenFailsOnce,     // the next port opening is refused
    Count_
};
inline constexpr auto kControls = static_cast<std::uint8_t>(static_cast<std::uint8_t>(Control::Count_) - kFirstControl);

// StartProgram flags: bit 0 manual start, bits 1-3 range, bits 4-7 period;
// the channel count is 1 + bit 0 of the day offset.
inline constexpr std::uint8_t kProgramManual = 0x01;
inline constexpr int kProgramRangeShift = 1;
inline constexpr std::uint8_t kProgramRangeMask = 0x07;
inline constexpr int kProgramPeriodShift = 4;
inline constexpr std::uint8_t kProgramPeriodMask = 0x0F;

inline constexpr int kShortStepMs = 10;
inline constexpr int kLongStepMs = 100;

}  // namespace kvr_script

namespace xmodem_script {

// The first byte of each transfer: bit 0 makes opening the line fail.
inline constexpr std::uint8_t kTransferOpenFails = 0x01;

// One step is read at every poll of the receiver.
enum class Control : std::uint8_t {
    Idle = kFirstControl,  // the poll passes with nothing new
    Advance,               // arg: the clock jumps arg seconds
    Cancel,
    LineLost,
    FailNextWrite,  // the next write reports a lost line
    Count_
};
inline constexpr auto kControls = static_cast<std::uint8_t>(static_cast<std::uint8_t>(Control::Count_) - kFirstControl);

}  // namespace xmodem_script

}  // namespace velinta::fuzz
