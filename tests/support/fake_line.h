#pragma once

// The fake surroundings of a protocol engine, shared by the unit tests and the fuzz targets: a
// clock that moves only when told, a tick timer whose ticks fall due as that clock passes them,
// and the far end of a port.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/common/date_time.h"
#include "core/protocol/byte_port.h"
#include "core/protocol/clock.h"
#include "core/protocol/tick_timer.h"

namespace velinta::test {

class TFakeClock : public IClock, public ITickTimer {
public:
    // IClock
    TMonotonicClock::time_point Now() const override { return now; }
    TDateTime LocalNow() const override { return localNow; }

    // ITickTimer
    void Start(std::chrono::milliseconds interval) override {
        timerRunning = true;
        tickInterval = interval;
        nextTick = now + interval;
    }
    void Stop() override { timerRunning = false; }

    // Moves the clock on, calling `tick` at every tick that falls due on the way.
    void AdvanceClock(std::chrono::milliseconds span, const std::function<void()> &tick) {
        const auto target = now + span;
        while (timerRunning && nextTick <= target) {
            now = nextTick;
            nextTick += tickInterval;
            tick();
        }
        now = target;
    }

    TMonotonicClock::time_point now = TMonotonicClock::time_point{} + std::chrono::hours(1000);
    TDateTime localNow = 0;
    bool timerRunning = false;
    std::chrono::milliseconds tickInterval{0};
    TMonotonicClock::time_point nextTick{};
};

// The instrument's end of the line. The engine opens a port on it (OpenPort); what the engine
// writes goes to Written, and the handlers it sets receive what the instrument sends.
class TFakeLine {
public:
    virtual ~TFakeLine() = default;

    std::unique_ptr<IBytePort> OpenPort() { return std::make_unique<TPort>(*this); }

    // Delivers received bytes the way the port does (dropped while no one listens).
    void Deliver(std::span<const std::uint8_t> bytes) {
        if (const auto handler = onRead) handler(bytes);
    }
    // Reports the instrument gone the way the port does (dropped while no one listens).
    void LoseLine(const std::string &reason) {
        if (const auto handler = onLost) handler(reason);
    }

    bool portOpen = false;
    std::optional<std::string> writeLost;  // the line is gone for this reason: writes fail
    IBytePort::TBytesEvent onRead;
    IBytePort::TLostEvent onLost;

protected:
    // A write of the engine; throws what the port would throw.
    virtual void Written(std::span<const std::uint8_t> bytes) = 0;
    // The engine closed the port.
    virtual void Closed() {}

private:
    class TPort final : public IBytePort {
    public:
        explicit TPort(TFakeLine &line) : FLine(line) { FLine.portOpen = true; }
        ~TPort() override {
            FLine.portOpen = false;
            FLine.onRead = nullptr;
            FLine.onLost = nullptr;
            FLine.Closed();
        }
        void Write(std::span<const std::uint8_t> bytes) override { FLine.Written(bytes); }
        std::optional<std::string> LineLost() const override { return FLine.writeLost; }
        void SetOnRead(TBytesEvent event) override { FLine.onRead = std::move(event); }
        void SetOnLost(TLostEvent event) override { FLine.onLost = std::move(event); }

    private:
        TFakeLine &FLine;
    };
};

}  // namespace velinta::test
