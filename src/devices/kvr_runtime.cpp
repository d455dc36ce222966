/*
 * Drives the KVR engine from the main thread: Start and Stop run a precise QTimer, each shot of
 * which calls the handler given to SetTickHandler, and OpenPort's TComPort posts received bytes
 * there.
 */
#include "devices/kvr_runtime.h"

#include "devices/main_thread_post.h"
#include "serial/com_port.h"

namespace velinta {

TKVRRuntime::TKVRRuntime() {
    FTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
        // With no handler set, the shot does nothing.
        if (FTickHandler) FTickHandler();
    });
}

TKVRRuntime::~TKVRRuntime() = default;

void TKVRRuntime::SetTickHandler(std::function<void()> handler) { FTickHandler = std::move(handler); }

std::unique_ptr<IBytePort> TKVRRuntime::OpenPort(const std::string &portName) {
    return std::make_unique<TComPort>(portName, br9600, pEven, /*Synchroless=*/false, QtMainThreadPost());
}

void TKVRRuntime::Start(std::chrono::milliseconds interval) { FTimer.start(interval); }

void TKVRRuntime::Stop() { FTimer.stop(); }

}  // namespace velinta
