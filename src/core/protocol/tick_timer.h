#pragma once

#include <chrono>

namespace velinta {

// The periodic timer of a protocol state machine; while started it calls the machine's tick on the
// machine's thread. The runtime binds it to a QTimer on the main thread; tests and fuzz targets fire
// it as their fake clock passes each interval.
class ITickTimer {
public:
    virtual ~ITickTimer() = default;
    virtual void Start(std::chrono::milliseconds interval) = 0;
    virtual void Stop() = 0;
};

}  // namespace velinta
