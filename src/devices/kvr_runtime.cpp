#include "devices/kvr_runtime.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "serial/com_port.h"

namespace velinta {
namespace {

// Queues a job on the Qt event loop of the main thread. Without an
// application object there is no loop, and the job never runs (the port's read
// thread then waits until the port is destroyed).
void PostToMainThread(std::function<void()> job) {
    QCoreApplication *app = QCoreApplication::instance();
    if (app == nullptr) return;
    QMetaObject::invokeMethod(app, std::move(job), Qt::QueuedConnection);
}

class TKVRComPort final : public kvr::IKVRPort {
public:
    explicit TKVRComPort(const std::string &portName)
        : FPort(portName, br9600, pEven, /*Synchroless=*/false, PostToMainThread) {}

    void Write(std::span<const std::uint8_t> bytes) override { FPort.Write(bytes); }

    void SetOnRead(TReadEvent onRead) override {
        if (!onRead) {
            FPort.SetOnRead(nullptr);
            return;
        }
        FPort.SetOnRead([onRead = std::move(onRead)](TReadThread *, std::span<const std::uint8_t> bytes) {
            onRead(bytes);
        });
    }

private:
    TComPort FPort;
};

}  // namespace

TKVRRuntime::TKVRRuntime() {
    FTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
        if (FTickHandler) FTickHandler();
    });
}

TKVRRuntime::~TKVRRuntime() = default;

void TKVRRuntime::SetTickHandler(std::function<void()> handler) {
    FTickHandler = std::move(handler);
}

std::unique_ptr<kvr::IKVRPort> TKVRRuntime::Open(const std::string &portName) {
    return std::make_unique<TKVRComPort>(portName);
}

void TKVRRuntime::Start(std::chrono::milliseconds interval) {
    FTimer.start(interval);
}

void TKVRRuntime::Stop() {
    FTimer.stop();
}

}  // namespace velinta
