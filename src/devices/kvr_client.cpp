#include "devices/kvr_client.h"

#include <utility>

namespace velinta {

TKVRClient::TKVRClient() : _TMainFrm(FRuntime.Clock(), FRuntime, FRuntime) {
    FRuntime.SetTickHandler([this] { _TMainFrm.TimeoutTmrTimer(); });
}

TKVRClient::~TKVRClient() {
    FRuntime.SetTickHandler(nullptr);
}

void TKVRClient::Prepare(TLogHandler AHandler, TResponseHandler AHandler2) {
    Handler = std::move(AHandler);
    Handler2 = std::move(AHandler2);
    _TMainFrm.PortNumber = Tag;
    _TMainFrm.DoLalala3 = [this](TMemoryStream *S, const std::exception *E) { DoLalala3(S, E); };
    _TMainFrm.DoLalala4 = [this](std::int32_t A, std::int32_t B) { DoLalala4(A, B); };
    _TMainFrm.LogE = Handler;
}

void TKVRClient::Request(TLogHandler AHandler, TResponseHandler AHandler2) {
    Prepare(std::move(AHandler), std::move(AHandler2));
    _TMainFrm.GetDataActExecute();
}

void TKVRClient::Request2(TDateTime StartDate, bool StartManual, TADCRange Range, TADCPeriod Period,
                          std::int32_t ChannelsCount, TLogHandler AHandler, TResponseHandler AHandler2) {
    Prepare(std::move(AHandler), std::move(AHandler2));
    _TMainFrm.SetProgramActExecute(StartDate, StartManual, Range, Period, ChannelsCount);
}

void TKVRClient::Cancel() {
    TDeviceClient::Cancel();
    _TMainFrm.Cancel();
}

void TKVRClient::DoLalala3(TMemoryStream *S, const std::exception *E) {
    TResponse response;
    response.Stream = S;
    response.Exception = E;
    response.Done = true;
    // A copy: the handler may start the next request, which replaces Handler2 while it runs.
    const TResponseHandler handler = Handler2;
    if (handler) handler(response);
}

void TKVRClient::DoLalala4(std::int32_t A, std::int32_t B) {
    TResponse response;
    response.AA = A;
    response.BB = B;
    response.Done = false;
    const TResponseHandler handler = Handler2;
    if (handler) handler(response);
}

}  // namespace velinta
