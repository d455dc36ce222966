#pragma once

#include <cstdint>
#include <string>

#include "core/protocol/xmodem.h"
#include "devices/device_client.h"
#include "devices/protocol_runtime.h"

namespace velinta {

// The UVK instrument on one port. Runs on the main thread: the receiver's
// poll timer and the port's deliveries come through the Qt event loop, so the
// loop must run while a request is in progress.
class TUVKClient : public TDeviceClient {
public:
    TUVKClient();
    // Ends a running transfer without a further report and closes its port.
    ~TUVKClient() override;

    // Downloads the UVK text. Progress reports carry the bytes received (BytesReceived)
    // and the expected total from the header's record count (BytesExpected, -1 when the
    // header announces none), and while the instrument is being asked to start
    // the try under way; the final report's stream holds the text with the
    // filler of its last 128-byte block. Throws nothing: a port that cannot be
    // opened gives the final report before this returns.
    void Request(TLogHandler AOnLog, TResponseHandler AOnResponse) override;
    // Ends the running transfer at the receiver's next poll.
    void Cancel() override;

    bool HeaderProcessed = false;
    std::int32_t HeaderRecordsCount = 0;
    TLogHandler OnLog;
    TResponseHandler OnResponse;

private:
    // The receiver's LogEvent and Wait: a log line to OnLog, a report to OnResponse.
    void ReportLog(const std::string &M);
    void ReportWait(const TXModemSender &Sender);
    void ReadHeader();
    std::int32_t ExpectedTotal() const;

    TProtocolRuntime FRuntime;
    TXModem FReceiver;
};

}  // namespace velinta
