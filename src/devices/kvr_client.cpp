/*
 * Drives the KVR engine for one port on the main thread, with the runtime's tick feeding the
 * engine's time-out timer. Each request first rebinds the handlers, the port tag and the engine's
 * callbacks through Prepare, then starts the engine action. The engine's finish and progress
 * callbacks each become one TResponse for the current OnResponse.
 */
#include "devices/kvr_client.h"

#include <utility>

namespace velinta {

TKVRClient::TKVRClient() : FEngine(FRuntime.Clock(), &OpenKVRPort, FRuntime) {
    // The tick handler captures this, so the destructor clears it before the runtime and the
    // engine are destroyed.
    FRuntime.SetTickHandler([this] { FEngine.TimeoutTmrTimer(); });
}

TKVRClient::~TKVRClient() { FRuntime.SetTickHandler(nullptr); }

void TKVRClient::Prepare(TLogHandler AOnLog, TResponseHandler AOnResponse) {
    OnLog = std::move(AOnLog);
    OnResponse = std::move(AOnResponse);
    // The tag is copied on every request, so the engine always uses the client's current Tag.
    FEngine.PortNumber = Tag;
    FEngine.OnFinished = [this](TMemoryStream *S, const TKVRHeader *Header, const std::exception *E) {
        ReportFinished(S, Header, E);
    };
    FEngine.OnProgress = [this](std::int32_t A, std::int32_t B) { ReportProgress(A, B); };
    FEngine.LogE = OnLog;
}

void TKVRClient::Request(TLogHandler AOnLog, TResponseHandler AOnResponse) {
    Prepare(std::move(AOnLog), std::move(AOnResponse));
    FEngine.GetDataActExecute();
}

void TKVRClient::WriteProgram(const TKVRProgramChoice &Program, TLogHandler AOnLog, TResponseHandler AOnResponse) {
    Prepare(std::move(AOnLog), std::move(AOnResponse));
    FEngine.SetProgramActExecute(Program);
}

void TKVRClient::Cancel() {
    TDeviceClient::Cancel();
    FEngine.Cancel();
}

void TKVRClient::ReportFinished(TMemoryStream *S, const TKVRHeader *Header, const std::exception *E) {
    TResponse response;
    response.Stream = S;
    response.Header = Header;
    response.Exception = E;
    response.Done = true;
    // A copy: the handler may start the next request, which replaces OnResponse while it runs.
    const TResponseHandler handler = OnResponse;
    if (handler) handler(response);
}

void TKVRClient::ReportProgress(std::int32_t A, std::int32_t B) {
    TResponse response;
    response.BytesReceived = A;
    response.BytesExpected = B;
    response.Done = false;
    // The handler is copied for the same reason as in ReportFinished.
    const TResponseHandler handler = OnResponse;
    if (handler) handler(response);
}

}  // namespace velinta
