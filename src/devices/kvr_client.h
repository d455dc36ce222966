#pragma once

#include <cstdint>
#include <exception>
#include <memory>

#include "core/protocol/kvr_engine.h"
#include "core/protocol/kvr_program.h"
#include "devices/device_client.h"
#include "devices/protocol_runtime.h"

namespace velinta {

// The KVR data logger on one port. Runs on the main thread: the engine's
// timer and the port's deliveries come through the Qt event loop, so the
// loop must run while a request is in progress.
class TKVRClient : public TDeviceClient {
public:
    TKVRClient();
    ~TKVRClient() override;

    // Downloads the recorded measurement. Progress reports carry the bytes
    // collected (BytesReceived) and expected (BytesExpected = 17 + 2N); the final report's stream is
    // the raw stream (header and payload), its Header the engine's decoding of
    // that header. Throws nothing: a port that cannot be opened gives the final
    // report before this returns.
    void Request(TLogHandler AOnLog, TResponseHandler AOnResponse) override;
    // Writes a measurement program; the final report's stream is empty on success.
    void WriteProgram(const TKVRProgramChoice &Program, TLogHandler AOnLog, TResponseHandler AOnResponse);
    void Cancel() override;

    TLogHandler OnLog;
    TResponseHandler OnResponse;

private:
    void Prepare(TLogHandler AOnLog, TResponseHandler AOnResponse);
    // The engine's OnFinished and OnProgress: each becomes one report to OnResponse.
    void ReportFinished(TMemoryStream *S, const TKVRHeader *Header, const std::exception *E);
    void ReportProgress(std::int32_t A, std::int32_t B);

    TProtocolRuntime FRuntime;
    kvr::TKVRFrm FEngine;
};

}  // namespace velinta
