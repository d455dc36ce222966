#include "devices/kvr_client.h"

#include <utility>

namespace velinta {

TKVRClient::TKVRClient() : FEngine(FRuntime.Clock(), &OpenKVRPort, FRuntime) {
    FRuntime.SetTickHandler([this] { FEngine.TimeoutTmrTimer(); });
}

TKVRClient::~TKVRClient() { FRuntime.SetTickHandler(nullptr); }

void TKVRClient::Prepare(TLogHandler AHandler, TResponseHandler AHandler2) {
    Handler = std::move(AHandler);
    Handler2 = std::move(AHandler2);
    FEngine.PortNumber = Tag;
    FEngine.OnFinished = [this](TMemoryStream *S, const TKVRHeader *Header, const std::exception *E) {
        ReportFinished(S, Header, E);
    };
    FEngine.OnProgress = [this](std::int32_t A, std::int32_t B) { ReportProgress(A, B); };
    FEngine.LogE = Handler;
}

void TKVRClient::Request(TLogHandler AHandler, TResponseHandler AHandler2) {
    Prepare(std::move(AHandler), std::move(AHandler2));
    FEngine.GetDataActExecute();
}

void TKVRClient::Request2(const TKVRProgram &Program, TLogHandler AHandler, TResponseHandler AHandler2) {
    Prepare(std::move(AHandler), std::move(AHandler2));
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
    // A copy: the handler may start the next request, which replaces Handler2 while it runs.
    const TResponseHandler handler = Handler2;
    if (handler) handler(response);
}

void TKVRClient::ReportProgress(std::int32_t A, std::int32_t B) {
    TResponse response;
    response.AA = A;
    response.BB = B;
    response.Done = false;
    const TResponseHandler handler = Handler2;
    if (handler) handler(response);
}

}  // namespace velinta
