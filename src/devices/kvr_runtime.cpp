#include "devices/kvr_runtime.h"

#include "core/common/errors.h"
#include "devices/main_thread_post.h"
#include "serial/com_port.h"

namespace velinta {
namespace {

class TKVRComPort final : public kvr::IKVRPort {
public:
    explicit TKVRComPort(const std::string &portName)
        : FPort(portName, br9600, pEven, /*Synchroless=*/false, QtMainThreadPost()) {}

    void Write(std::span<const std::uint8_t> bytes) override {
        try {
            FPort.Write(bytes);
        } catch (const EComPortError &) {
            // The answer to a block may go out before the read thread has seen the hang-up.
            if (const auto lost = FPort.LineLost()) throw EConnectionLost(lost->Message);
            throw;
        }
    }

    void SetOnRead(TReadEvent onRead) override {
        if (!onRead) {
            FPort.SetOnRead(nullptr);
            return;
        }
        FPort.SetOnRead([onRead = std::move(onRead)](TReadThread *, std::span<const std::uint8_t> bytes) {
            onRead(bytes);
        });
    }

    void SetOnLost(TLostEvent onLost) override {
        if (!onLost) {
            FPort.SetOnError(nullptr);
            return;
        }
        FPort.SetOnError([onLost = std::move(onLost)](TReadThread *, const TLineError &error) {
            onLost(error.Message);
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
