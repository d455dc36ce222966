#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "core/common/memory_stream.h"
#include "core/data/kvr_header.h"

namespace velinta::kvr {

// The reply the engine is waiting for. The values are the instrument's
// state codes; this system enters only sNone, sData, sDataBlock and sSetProg.
enum TState : std::uint8_t {
    sNone = 0,
    sEnter = 1,
    sExit = 2,
    sSave = 3,
    sProcess = 4,
    sCompute = 5,
    sRestore = 6,
    sMonitor = 7,
    sSetDeviceID = 8,
    sData = 9,
    sDataBlock = 10,
    sTest = 11,
    sSetProg = 12,
};

// Findings about a reply; they are logged and never end an exchange.
enum TError : std::uint8_t {
    eState = 1,
    eLength = 2,
    eFormat = 4,
    eRange = 8,
};

// A set of TError, one bit each.
class TErrors {
public:
    constexpr TErrors() = default;
    constexpr void Include(TError error) { FBits = static_cast<std::uint8_t>(FBits | error); }
    constexpr bool Contains(TError error) const { return (FBits & error) != 0; }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr std::uint8_t Bits() const { return FBits; }

private:
    std::uint8_t FBits = 0;
};

// Completion of an exchange: the result stream on success, the exception on
// failure (both null for an exchange ended without either). A download's
// stream comes with its data header as the engine decoded and checked it, so
// that nobody decodes it again; Header is null otherwise. All three are valid
// only during the call.
using TOnFinished = std::function<void(TMemoryStream *S, const TKVRHeader *Header, const std::exception *E)>;
// Progress of a download: bytes collected so far, bytes expected in all.
using TOnProgress = std::function<void(std::int32_t A, std::int32_t B)>;
// One line of the exchange's log.
using TLogE = std::function<void(const std::string &)>;

}  // namespace velinta::kvr
