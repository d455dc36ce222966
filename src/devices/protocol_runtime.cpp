/*
 * Binds a protocol state machine to the main thread: Start and Stop run a precise QTimer whose
 * shots call the handler from SetTickHandler. Two factories open TComPort with each instrument's
 * line settings, delivering bytes through QtMainThreadPost.
 */
#include "devices/protocol_runtime.h"

#include "devices/main_thread_post.h"
#include "serial/com_port.h"

namespace velinta {

TProtocolRuntime::TProtocolRuntime() {
    FTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
        // A shot before SetTickHandler, or after the handler was cleared, does nothing.
        if (FTickHandler) FTickHandler();
    });
}

TProtocolRuntime::~TProtocolRuntime() = default;

void TProtocolRuntime::SetTickHandler(std::function<void()> handler) { FTickHandler = std::move(handler); }

void TProtocolRuntime::Start(std::chrono::milliseconds interval) { FTimer.start(interval); }

void TProtocolRuntime::Stop() { FTimer.stop(); }

std::unique_ptr<IBytePort> OpenKVRPort(const std::string &portName) {
    return std::make_unique<TComPort>(portName, br9600, pEven, /*Synchroless=*/false, QtMainThreadPost());
}

std::unique_ptr<IBytePort> OpenUVKPort(const std::string &portName) {
    return std::make_unique<TComPort>(portName, br4800, pNone, /*Synchroless=*/false, QtMainThreadPost());
}

}  // namespace velinta
