#pragma once

// Binds the instrument protocols to the program's main thread: the tick of the KVR engine and of
// the XMODEM receiver to a QTimer, their ports to TComPort, whose received bytes are delivered
// through the Qt event loop. Create a runtime on the main thread.

#include <functional>
#include <memory>
#include <string>

#include <QTimer>

#include "core/protocol/byte_port.h"
#include "core/protocol/clock.h"
#include "core/protocol/tick_timer.h"

namespace velinta {

// One protocol state machine's timer and clock.
class TProtocolRuntime final : public ITickTimer {
public:
    TProtocolRuntime();
    ~TProtocolRuntime() override;

    // What each timer shot runs (the engine's or receiver's tick).
    void SetTickHandler(std::function<void()> handler);

    // ITickTimer
    void Start(std::chrono::milliseconds interval) override;
    void Stop() override;

    IClock &Clock() { return FClock; }

private:
    TSystemClock FClock;
    QTimer FTimer;
    std::function<void()> FTickHandler;
};

// The KVR logger's line: TComPort at 9600 baud, even parity, delivery on the main thread.
std::unique_ptr<IBytePort> OpenKVRPort(const std::string &portName);
// The UVK instrument's line: TComPort at 4800 baud, no parity, delivery on the main thread.
std::unique_ptr<IBytePort> OpenUVKPort(const std::string &portName);

}  // namespace velinta
