#include "devices/kvr_runtime.h"

#include "core/common/errors.h"
#include "devices/main_thread_post.h"
#include "devices/instrument_line.h"
#include "serial/com_port.h"

namespace velinta {
namespace {

class TKVRComPort final : public kvr::IKVRPort {
public:
    explicit TKVRComPort(const std::string &portName)
        : FPort(portName, br9600, pEven, /*Synchroless=*/false, QtMainThreadPost()) {}

    void Write(std::span<const std::uint8_t> bytes) override { WriteToInstrument(FPort, bytes); }
    void SetOnRead(TReadEvent handler) override { ForwardReads(FPort, std::move(handler)); }
    void SetOnLost(TLostEvent handler) override { ForwardLoss(FPort, std::move(handler)); }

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
