#pragma once

// Binds the KVR engine to the program's main thread: its reply tick to a
// QTimer and its port to TComPort, whose received bytes are delivered through
// the Qt event loop. Create it on the main thread.

#include <functional>
#include <memory>
#include <string>

#include <QTimer>

#include "core/protocol/kvr_engine.h"
#include "core/protocol/kvr_system_clock.h"

namespace velinta {

class TKVRRuntime final : public kvr::IKVRPortFactory, public kvr::IKVRTimer {
public:
    TKVRRuntime();
    ~TKVRRuntime() override;

    // What each timer shot runs (the engine's TimeoutTmrTimer).
    void SetTickHandler(std::function<void()> handler);

    // IKVRPortFactory: TComPort at 9600 baud, even parity, delivery on the main thread.
    std::unique_ptr<kvr::IKVRPort> Open(const std::string &portName) override;
    // IKVRTimer
    void Start(std::chrono::milliseconds interval) override;
    void Stop() override;

    kvr::IKVRClock &Clock() { return FClock; }

private:
    kvr::TSystemKVRClock FClock;
    QTimer FTimer;
    std::function<void()> FTickHandler;
};

}  // namespace velinta
