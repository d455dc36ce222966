#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "core/common/memory_stream.h"
#include "core/data/kvr_header.h"

namespace velinta {

// The instruments a recording can be downloaded from.
enum class TDownloadKind { KVR, UVK };

// One report of a device client to the user interface.
//
// A request produces zero or more progress reports (Done false, BytesReceived and BytesExpected
// set) and then one final report (Done true) that carries either Stream
// (success) or Exception (failure). If the response handler itself throws
// while it handles the final report, the request ends a second time and the
// handler gets one more final report carrying that exception.
//
// The report, its stream and its exception are valid only during the call:
// the receiver rewinds the stream, reads it there and keeps copies only.
struct TResponse {
    const std::exception *Exception = nullptr;  // not owned
    TMemoryStream *Stream = nullptr;            // not owned
    // With the stream of a KVR download: its data header, decoded and checked by the protocol
    // engine, for the reader to take as it is. Null for every other report. Not owned.
    const TKVRHeader *Header = nullptr;
    std::int32_t BytesReceived = 0;  // bytes received so far
    std::int32_t BytesExpected = 0;  // bytes expected in all, -1 when unknown
    bool Done = false;               // false: progress; true: the final report
    // A progress report while the instrument has not started sending yet: the receiver's try at
    // getting it to start (1 to StartTries). 0 when nothing is being waited for in this way.
    std::int32_t StartTry = 0;
    std::int32_t StartTries = 0;
};

// Receives one log line of a running request.
using TLogHandler = std::function<void(const std::string &)>;
// Receives one report of a running request; always called on the main thread.
using TResponseHandler = std::function<void(const TResponse &)>;

// Base of the clients that drive one instrument model on one serial port.
// The user interface creates one client per model and port and reuses it.
class TDeviceClient {
public:
    TDeviceClient() = default;
    virtual ~TDeviceClient() = default;
    TDeviceClient(const TDeviceClient &) = delete;
    TDeviceClient &operator=(const TDeviceClient &) = delete;

    // Downloads the instrument's recording: progress reports, then one final report whose stream
    // DownloadedRecord turns into the record. Throws nothing: a port that cannot be opened gives
    // the final report before this returns.
    virtual void Request(TLogHandler AOnLog, TResponseHandler AOnResponse) = 0;
    // Ends the running request with a final report carrying ECancelException
    // (or with whatever ending comes first). The base has nothing to cancel.
    virtual void Cancel() {}

    // The serial port the client works on, as a device path (/dev/ttyUSB0).
    std::string Tag;
};

}  // namespace velinta
