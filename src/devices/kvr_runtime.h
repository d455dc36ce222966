#pragma once

// Binds the KVR engine to the program's main thread: its reply tick to a
// QTimer and its port to TComPort, whose received bytes are delivered through
// the Qt event loop. Create it on the main thread.

#include <functional>
#include <memory>
#include <string>

#include <QTimer>

#include "core/protocol/byte_port.h"
#include "core/protocol/clock.h"
#include "core/protocol/kvr_engine.h"

namespace velinta {

class TKVRRuntime final : public kvr::IKVRTimer {
public:
    TKVRRuntime();
    ~TKVRRuntime() override;

    // What each timer shot runs (the engine's TimeoutTmrTimer).
    void SetTickHandler(std::function<void()> handler);

    // The engine's port: TComPort at 9600 baud, even parity, delivery on the main thread.
    static std::unique_ptr<IBytePort> OpenPort(const std::string &portName);
    // IKVRTimer
    void Start(std::chrono::milliseconds interval) override;
    void Stop() override;

    IClock &Clock() { return FClock; }

private:
    TSystemClock FClock;
    QTimer FTimer;
    std::function<void()> FTickHandler;
};

}  // namespace velinta
