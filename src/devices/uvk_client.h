#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/protocol/xmodem.h"
#include "devices/device_client.h"

namespace velinta {

// The UVK instrument on one port. Each request runs the XMODEM receiver as a
// task on the global QThreadPool; every log line and report is handed over to
// the main thread and the task waits until it has been handled there, so the
// main thread's event loop must run while a request is in progress.
class TUVKClient : public TDeviceClient {
public:
    TUVKClient();
    // Ends a running transfer and waits for its task without needing the main
    // thread's event loop; no callback runs any more.
    ~TUVKClient() override;

    // Downloads the UVK text. Returns at once; every callback comes later,
    // on the main thread. Progress reports carry the bytes received (AA) and
    // the expected total from the header's record count (BB, -1 when the
    // header announces none); the final report's stream holds the text with
    // the filler of its last 128-byte block.
    void Request(TLogHandler AHandler, TResponseHandler AHandler2);
    void Cancel() override;

    bool HeaderProcessed = false;
    std::int32_t HeaderRecordsCount = 0;
    TLogHandler Handler;
    TResponseHandler Handler2;

private:
    struct THandOver;

    // The receiver's LogEvent and Wait: each runs Handler (a log line) or Handler2 (a report) on the
    // main thread and waits for it there.
    void LogOnMainThread(const TXModemSender &Sender, const std::string &M);
    void ReportOnMainThread(const TXModemSender &Sender, const std::string &M);
    void Transfer();
    // Runs job on the main thread and waits for it; rethrows what it threw.
    // Once the client is being destroyed it returns false without running it.
    bool RunOnMainThread(const std::function<void()> &job);
    void ReadHeader();
    std::int32_t ExpectedTotal() const;

    std::unique_ptr<TXModem> FReceiver;
    std::shared_ptr<THandOver> FHandOver;
    // One transfer at a time: a new task waits until the previous one has
    // closed its port, which happens just after its final report.
    std::mutex FTransferLock;
    std::mutex FTasksLock;
    std::condition_variable FTasksDone;
    int FTasks = 0;
    // A cancel that came before the task had started, passed on at its first report.
    bool FCancelRequested = false;
};

}  // namespace velinta
