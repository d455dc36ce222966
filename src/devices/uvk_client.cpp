#include "devices/uvk_client.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <atomic>

#include "core/common/errors.h"
#include "core/data/uvk_format.h"
#include "core/protocol/error_text.h"
#include "core/protocol/xmodem_helpers.h"
#include "devices/main_thread_post.h"
#include "serial/com_port.h"

namespace velinta {

namespace {

// Queues a job on the main thread's event loop; without an application
// object there is no loop and the job never runs. The shared post keeps the
// hand-over visible to ThreadSanitizer.
void PostToMainThread(std::function<void()> job) {
    static const TMainThreadPost post = QtMainThreadPost();
    post(std::move(job));
}

// QThreadPool hands a task to its thread through Qt's own synchronisation, which ThreadSanitizer
// cannot see in an uninstrumented Qt. Every request counts here (release) before it starts its
// task, and the task reads the count (acquire) first: what the request wrote then visibly
// precedes the transfer.
std::atomic<std::uint64_t> gTasksPublished{0};

bool OnMainThread() {
    const QCoreApplication *app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

// The instrument's line: 4800 baud, no parity, deliveries on the main thread.
std::unique_ptr<IBytePort> OpenUVKPort(const std::string &portName) {
    return std::make_unique<TComPort>(portName, br4800, pNone, /*Synchroless=*/false, PostToMainThread);
}

// One block per four records, plus the header's block (about 32 bytes a record).
constexpr std::int32_t kRecordsPerBlock = 4;
constexpr std::int32_t kUnknownTotal = -1;

}  // namespace

// Shared with the jobs queued on the main thread, which may outlive the client.
struct TUVKClient::THandOver {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Released = false;
};

TUVKClient::TUVKClient()
    : FReceiver(std::make_unique<TXModem>(OpenUVKPort)), FHandOver(std::make_shared<THandOver>()) {}

TUVKClient::~TUVKClient() {
    {
        std::lock_guard lock(FHandOver->Lock);
        FHandOver->Released = true;
    }
    FHandOver->Changed.notify_all();
    FReceiver->Cancel();
    std::unique_lock lock(FTasksLock);
    FTasksDone.wait(lock, [this] { return FTasks == 0; });
}

void TUVKClient::Request(TLogHandler AHandler, TResponseHandler AHandler2) {
    HeaderProcessed = false;
    FCancelRequested = false;
    Handler = std::move(AHandler);
    Handler2 = std::move(AHandler2);
    {
        std::lock_guard lock(FTasksLock);
        ++FTasks;
    }
    gTasksPublished.fetch_add(1, std::memory_order_release);
    QThreadPool::globalInstance()->start([this] {
        gTasksPublished.load(std::memory_order_acquire);
        Transfer();
        std::lock_guard lock(FTasksLock);
        --FTasks;
        FTasksDone.notify_all();
    });
}

void TUVKClient::Cancel() {
    TDeviceClient::Cancel();
    FCancelRequested = true;
    FReceiver->Cancel();
}

void TUVKClient::Transfer() {
    std::lock_guard transfer(FTransferLock);
    try {
        FReceiver->LogEvent = [this](const TXModemSender &Sender, const std::string &M) { LogOnMainThread(Sender, M); };
        FReceiver->Wait = [this](const TXModemSender &Sender, const std::string &M) { ReportOnMainThread(Sender, M); };
        FReceiver->PortNumber = Tag;
        FReceiver->Process();
    } catch (...) {
        // Process reports its own end; what still escapes it must not end the pool's thread.
        const std::string line = "Transfer failed: " + ErrorText(std::current_exception());
        try {
            LogOnMainThread(FReceiver.get(), line);
        } catch (...) {
            ReportUnloggable(line + " (" + ErrorText(std::current_exception()) + ")");
        }
    }
}

bool TUVKClient::RunOnMainThread(const std::function<void()> &job) {
    if (OnMainThread()) {
        // The receiver's "Data: " line comes from the port's delivery, which
        // already runs on the main thread.
        job();
        return true;
    }
    struct TCall {
        bool Finished = false;
        std::exception_ptr Error;
    };
    auto call = std::make_shared<TCall>();
    auto handOver = FHandOver;
    PostToMainThread([handOver, call, &job] {
        {
            std::lock_guard lock(handOver->Lock);
            // The client is gone (or going) and the worker no longer waits: `job` is stale.
            if (handOver->Released) return;
        }
        try {
            job();
        } catch (...) {
            call->Error = std::current_exception();
        }
        {
            std::lock_guard lock(handOver->Lock);
            call->Finished = true;
        }
        handOver->Changed.notify_all();
    });
    std::unique_lock lock(handOver->Lock);
    handOver->Changed.wait(lock, [&] { return call->Finished || handOver->Released; });
    if (!call->Finished) return false;
    lock.unlock();
    if (call->Error) std::rethrow_exception(call->Error);
    return true;
}

void TUVKClient::LogOnMainThread(const TXModemSender &, const std::string &M) {
    // Once the client is being destroyed the line has no reader; the next report ends the transfer.
    RunOnMainThread([this, &M] {
        if (Handler) Handler(M);
    });
}

void TUVKClient::ReportOnMainThread(const TXModemSender &Sender, const std::string &) {
    const bool delivered = RunOnMainThread([this, &Sender] {
        // A copy: the handler may start the next request, which replaces Handler2 while it runs.
        const TResponseHandler handler = Handler2;
        TResponse response;
        if (auto *stream = std::get_if<TMemoryStream *>(&Sender)) {
            response.Stream = *stream;
            response.Done = true;
            if (handler) handler(response);
            return;
        }
        if (auto *error = std::get_if<std::exception_ptr>(&Sender)) {
            response.Done = true;
            try {
                std::rethrow_exception(*error);
            } catch (const std::exception &e) {
                response.Exception = &e;
                if (handler) handler(response);
            } catch (...) {
                const Exception unknown("Unknown error");
                response.Exception = &unknown;
                if (handler) handler(response);
            }
            return;
        }
        if (FCancelRequested) FReceiver->Cancel();
        ReadHeader();
        response.AA = static_cast<std::int32_t>(FReceiver->Stream.Position());
        response.BB = ExpectedTotal();
        response.StartTry = FReceiver->StartTry();
        if (response.StartTry > 0) response.StartTries = TXModem::kStartAttempts;
        response.Done = false;
        if (handler) handler(response);
    });
    // The client is being destroyed: the transfer ends here.
    if (!delivered) throw ECancelException();
}

// The header's record count, read once the first block is in: "З0010,Ш0005"
// within the first 128 characters announces 10 records.
void TUVKClient::ReadHeader() {
    if (HeaderProcessed || FReceiver->Stream.Size() < kBlockPayload) return;
    const std::string text = DosToWin(MemoryStreamToString(FReceiver->Stream));
    HeaderRecordsCount = kUnknownTotal;
    if (const auto parameters = FindUVKHeaderParameters(FirstCharacters(text, kBlockPayload))) {
        HeaderRecordsCount = parameters->Records;
    }
    HeaderProcessed = true;
}

std::int32_t TUVKClient::ExpectedTotal() const {
    if (HeaderRecordsCount == kUnknownTotal) return kUnknownTotal;
    const std::int32_t blocks = (HeaderRecordsCount + kRecordsPerBlock - 1) / kRecordsPerBlock;
    return blocks * static_cast<std::int32_t>(kBlockPayload) + static_cast<std::int32_t>(kBlockPayload);
}

}  // namespace velinta
