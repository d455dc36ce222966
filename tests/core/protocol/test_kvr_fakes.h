#pragma once

// A fake world for the KVR engine on the shared fakes (support/fake_line.h): the port records
// what was written, the engine's reports are recorded as they come.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/common/date_time.h"
#include "core/common/errors.h"
#include "core/common/memory_stream.h"
#include "core/data/kvr_header.h"
#include "core/protocol/kvr_engine.h"
#include "core/protocol/kvr_frames.h"
#include "support/fake_line.h"

namespace velinta::kvr::testing {

using namespace std::chrono_literals;

// What one call of OnFinished carried.
struct Completion {
    bool hasStream = false;
    Bytes stream;
    std::size_t streamPosition = 0;
    std::optional<TKVRHeader> header;
    bool hasError = false;
    std::string errorMessage;
    bool isTimeout = false;
    bool isCancel = false;
    bool isPortError = false;
    int portErrorCode = 0;
    bool isConnectionLost = false;
};

class FakeKVRWorld : public test::TFakeClock, public test::TFakeLine {
public:
    FakeKVRWorld() { localNow = EncodeDate(2025, 3, 9) + EncodeTime(14, 5, 0); }

    // The engine's port factory.
    TBytePortFactory Ports() {
        return [this](const std::string &portName) { return Open(portName); };
    }
    std::unique_ptr<IBytePort> Open(const std::string &portName) {
        openedName = portName;
        ++opens;
        if (openError) throw *openError;
        return OpenPort();
    }

    void Deliver(const Bytes &bytes) { TFakeLine::Deliver(bytes); }

    // Moves the clock on, firing every tick that falls due on the way.
    void Advance(std::chrono::milliseconds span) {
        AdvanceClock(span, [this] { engine->TimeoutTmrTimer(); });
    }

    // Binds an engine whose callbacks record into this world.
    void Attach(TKVRFrm &frm) {
        engine = &frm;
        frm.PortNumber = "/dev/ttyKVR0";
        frm.LogE = [this](const std::string &line) { log.push_back(line); };
        frm.OnFinished = [this](TMemoryStream *s, const TKVRHeader *h, const std::exception *e) { Record(s, h, e); };
        frm.OnProgress = [this](std::int32_t a, std::int32_t b) { progress.emplace_back(a, b); };
    }

    void Record(TMemoryStream *s, const TKVRHeader *h, const std::exception *e) {
        Completion c;
        if (s != nullptr) {
            c.hasStream = true;
            c.stream = s->Data();
            c.streamPosition = s->Position();
        }
        if (h != nullptr) c.header = *h;
        if (e != nullptr) {
            c.hasError = true;
            c.errorMessage = e->what();
            c.isTimeout = dynamic_cast<const ETimeoutException *>(e) != nullptr;
            c.isCancel = dynamic_cast<const ECancelException *>(e) != nullptr;
            if (const auto *port = dynamic_cast<const EComPortError *>(e)) {
                c.isPortError = true;
                c.portErrorCode = port->ErrorCode;
            }
            c.isConnectionLost = dynamic_cast<const EConnectionLost *>(e) != nullptr;
        }
        completions.push_back(std::move(c));
    }

    std::size_t CountLog(const std::string &line) const {
        std::size_t n = 0;
        for (const auto &l : log) n += (l == line) ? 1 : 0;
        return n;
    }

    std::optional<EComPortError> openError;
    bool failWrite = false;
    int opens = 0;
    std::string openedName;
    std::vector<Bytes> writes;

    TKVRFrm *engine = nullptr;
    std::vector<std::string> log;
    std::vector<Completion> completions;
    std::vector<std::pair<std::int32_t, std::int32_t>> progress;

protected:
    void Written(std::span<const std::uint8_t> bytes) override {
        if (failWrite || writeLost) throw EComPortError("Error writing port " + openedName, 0);
        writes.emplace_back(bytes.begin(), bytes.end());
    }
};

// A data header announcing `words` 16-bit words, started at the given clock bytes.
inline Bytes MakeHeader(std::uint32_t words, std::uint8_t minute = 0x30, std::uint8_t hour = 0x12,
                        std::uint8_t day = 0x15, std::uint8_t month = 0x08) {
    // The clock bytes are written back as given, whether they form a date or not.
    const auto decimal = [](std::uint8_t bcd) { return (bcd >> 4) * 10 + (bcd & 0x0F); };
    TKVRHeader h;
    h.First = 0x01;
    h.WordCount = words;
    h.Measure = TKVRMeasure::Decode(0x93);  // 5 s, two channels, 100 V fixed
    h.Minute = decimal(minute);
    h.Hour = decimal(hour);
    h.Day = decimal(day);
    h.Month = decimal(month);
    h.Device = 0x1234;
    const auto encoded = h.Encode();
    return Bytes(encoded.begin(), encoded.end());
}

// `count` payload bytes starting at `seed` (a recognisable pattern).
inline Bytes MakePayload(std::size_t count, std::uint8_t seed) {
    Bytes p(count);
    for (std::size_t i = 0; i < count; ++i) p[i] = static_cast<std::uint8_t>(seed + i * 7);
    return p;
}

// A block as the instrument sends it: payload, then its checksum.
inline Bytes MakeBlock(const Bytes &payload) {
    Bytes b = payload;
    b.push_back(ByteSum8(payload));
    return b;
}

inline Bytes Concat(const Bytes &a, const Bytes &b) {
    Bytes r = a;
    r.insert(r.end(), b.begin(), b.end());
    return r;
}

}  // namespace velinta::kvr::testing
