#include "devices/uvk_client.h"

#include <utility>

#include "core/common/errors.h"
#include "core/data/uvk_format.h"
#include "core/protocol/xmodem_helpers.h"

namespace velinta {

namespace {

// One block per four records, plus the header's block (about 32 bytes a record).
constexpr std::int32_t kRecordsPerBlock = 4;
constexpr std::int32_t kUnknownTotal = -1;

}  // namespace

TUVKClient::TUVKClient() : FReceiver(FRuntime.Clock(), &OpenUVKPort, FRuntime) {
    FRuntime.SetTickHandler([this] { FReceiver.PollTmrTimer(); });
    FReceiver.LogEvent = [this](const TXModemSender &, const std::string &M) { ReportLog(M); };
    FReceiver.Wait = [this](const TXModemSender &Sender, const std::string &) { ReportWait(Sender); };
}

TUVKClient::~TUVKClient() { FRuntime.SetTickHandler(nullptr); }

void TUVKClient::Request(TLogHandler AOnLog, TResponseHandler AOnResponse) {
    HeaderProcessed = false;
    OnLog = std::move(AOnLog);
    OnResponse = std::move(AOnResponse);
    FReceiver.PortNumber = Tag;
    FReceiver.Process();
}

void TUVKClient::Cancel() {
    TDeviceClient::Cancel();
    FReceiver.Cancel();
}

void TUVKClient::ReportLog(const std::string &M) {
    // A copy: the handler may start the next request, which replaces OnLog while it runs.
    const TLogHandler handler = OnLog;
    if (handler) handler(M);
}

void TUVKClient::ReportWait(const TXModemSender &Sender) {
    // A copy: the handler may start the next request, which replaces OnResponse while it runs.
    const TResponseHandler handler = OnResponse;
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
    ReadHeader();
    response.BytesReceived = static_cast<std::int32_t>(FReceiver.Stream.Position());
    response.BytesExpected = ExpectedTotal();
    response.StartTry = FReceiver.StartTry();
    if (response.StartTry > 0) response.StartTries = TXModem::kStartAttempts;
    response.Done = false;
    if (handler) handler(response);
}

// The header's record count, read once the first block is in: "З0010,Ш0005"
// within the first 128 characters announces 10 records.
void TUVKClient::ReadHeader() {
    if (HeaderProcessed || FReceiver.Stream.Size() < kBlockPayload) return;
    const std::string text = Cp866ToUtf8(MemoryStreamToString(FReceiver.Stream));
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
