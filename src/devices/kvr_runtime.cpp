#include "devices/kvr_runtime.h"

#include "devices/main_thread_post.h"
#include "serial/com_port.h"

namespace velinta {
namespace {

class TKVRComPort final : public kvr::IKVRPort {
public:
    explicit TKVRComPort(const std::string &portName)
        : FPort(portName, br9600, pEven, /*Synchroless=*/false, QtMainThreadPost()) {}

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
