#include "core/protocol/kvr_engine.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/common/errors.h"
#include "core/common/text_helpers.h"
#include "core/protocol/error_text.h"
#include "core/protocol/kvr_frames.h"

namespace velinta::kvr {
namespace {

std::int32_t gBlocksHandled = 0;

// The block counter logs an extra line every 15 blocks.
constexpr std::int32_t kBlockLogEvery = 15;

template <typename... Args>
std::string Format(const char *pattern, Args... args) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

std::string ReplyLine(std::span<const std::uint8_t> bytes) {
    return "Ответ: " + PrintableText(bytes) + " " + " (" + HexList(bytes) + ")" + " ";
}

}  // namespace

std::int32_t DataBlocksHandled() { return gBlocksHandled; }

TKVRFrm::TKVRFrm(IClock &clock, TBytePortFactory ports, ITickTimer &timer)
    : FClock(clock), FPorts(std::move(ports)), TimeoutTmr(timer) {}

TKVRFrm::~TKVRFrm() {
    // The owner is going away: close quietly, nobody is left to tell.
    TimeoutTmr.Stop();
    if (FComPort) {
        FComPort->SetOnRead(nullptr);
        FComPort->SetOnLost(nullptr);
    }
    FComPort.reset();
}

IBytePort &TKVRFrm::ComPort() {
    if (!FComPort) {
        std::unique_ptr<IBytePort> port = FPorts(PortNumber);
        port->SetOnRead([this](std::span<const std::uint8_t> bytes) { ComPortBufferedRead(bytes); });
        port->SetOnLost([this](const std::string &reason) { ComPortLost(reason); });
        FComPort = std::move(port);
    }
    return *FComPort;
}

std::int32_t TKVRFrm::CompleteReplyLength() const {
    switch (State) {
    case sData: return static_cast<std::int32_t>(kKVRHeaderSize);
    case sDataBlock: return DataSize < kBlockPayload ? DataSize + 1 : kBlockPayload + 1;
    default: return static_cast<std::int32_t>(kNoneReplyLength);
    }
}

void TKVRFrm::Log(const std::string &Message, bool /*Error*/) {
    if (LogE) LogE(Message);
}

void TKVRFrm::LogUnreported(const std::exception_ptr &error) noexcept {
    const std::string line = "Ошибка: " + ErrorText(error);
    try {
        Log(line, true);
    } catch (...) {
        ReportUnloggable(line + " (" + ErrorText(std::current_exception()) + ")");
    }
}

void TKVRFrm::StartExchange(const std::function<void()> &request) {
    FBuffer.clear();
    BufferDateTime = FClock.Now();
    FDataHeader.reset();
    TimeoutTmr.Start(kTickInterval);
    ++FExchange;
    FRunning = true;
    try {
        request();
    } catch (const std::exception &e) {
        FSMDone(nullptr, nullptr, &e);
    }
}

void TKVRFrm::GetDataActExecute() {
    StartExchange([this] {
        ComPortCommandGetData();
        State = sData;
        Log("Запрос: Data");
    });
}

void TKVRFrm::SetProgramActExecute(const TKVRProgramChoice &Program) {
    StartExchange([&] {
        ComPortCommandSetProgram(Program);
        State = sSetProg;
        Log("Запрос: SetProg");
    });
}

void TKVRFrm::ComPortCommandGetData() {
    const auto frame = BuildGetDataFrame();
    WriteToInstrument(ComPort(), frame);
}

void TKVRFrm::ComPortCommandSetProgram(const TKVRProgramChoice &Program) {
    const auto frame = BuildProgramFrame(FClock.LocalNow(), Program.StartDate, Program.StartManual, Program.Range,
                                         Program.Period, Program.ChannelsCount);
    WriteToInstrument(ComPort(), frame);
}

void TKVRFrm::Cancel() {
    const ECancelException cancel;
    FSMDone(nullptr, nullptr, &cancel);
}

void TKVRFrm::ComPortBufferedRead(std::span<const std::uint8_t> ReadBytes) {
    FBuffer.insert(FBuffer.end(), ReadBytes.begin(), ReadBytes.end());
    BufferDateTime = FClock.Now();
}

void TKVRFrm::ComPortLost(const std::string &Reason) {
    // A report on its way when the exchange ended for another reason changes nothing.
    if (!FRunning) return;
    const std::weak_ptr<const bool> alive = FAlive;
    try {
        const EConnectionLost lost(Reason);
        FSMDone(nullptr, nullptr, &lost);
    } catch (...) {
        // Only the owner's callbacks throw here, while they take the failure report.
        if (!alive.expired()) LogUnreported(std::current_exception());
    }
}

void TKVRFrm::TimeoutTmrTimer() {
    // A shot already on its way when the exchange ended must not end it again.
    if (!FRunning) return;
    const std::weak_ptr<const bool> alive = FAlive;
    const std::uint32_t exchange = FExchange;
    try {
        const auto elapsed = FClock.Now() - BufferDateTime;
        if (elapsed > kSilenceTimeout) {
            const ETimeoutException timeout;
            FSMDone(nullptr, nullptr, &timeout);
            return;
        }
        if (FBuffer.empty()) return;
        const std::int32_t complete = CompleteReplyLength();
        const bool quietEnough = kQuietTimeout.count() > 0 && elapsed > kQuietTimeout;
        const bool longEnough = complete >= 1 && FBuffer.size() >= static_cast<std::size_t>(complete);
        if (!quietEnough && !longEnough) return;
        if (State == sData && !SkipToDataHeader(elapsed)) return;

        std::size_t consumed = 0;
        try {
            // A handler may end the exchange and so empty the buffer; it works on a copy.
            const Bytes reply = FBuffer;
            consumed = ComPortRead(reply);
        } catch (const std::exception &e) {
            if (alive.expired()) return;
            FSMDone(nullptr, nullptr, &e);
            return;
        }
        if (alive.expired() || FExchange != exchange) return;
        FBuffer.erase(FBuffer.begin(),
                      FBuffer.begin() + static_cast<std::ptrdiff_t>(std::min(consumed, FBuffer.size())));
    } catch (...) {
        // Only the owner's callbacks throw here, while they take a failure report: the exchange
        // has ended already, and the tick runs from the timer, which must not see it.
        if (!alive.expired()) LogUnreported(std::current_exception());
    }
}

bool TKVRFrm::SkipToDataHeader(TMonotonicClock::duration quiet) {
    const std::optional<std::size_t> at = FindDataHeader(FBuffer);
    if (!at) return quiet >= kHeaderSettle;
    if (*at > 0) {
        Log(Format("Пропущено байт перед заголовком: %d", static_cast<int>(*at)));
        FBuffer.erase(FBuffer.begin(), FBuffer.begin() + static_cast<std::ptrdiff_t>(*at));
    }
    return FBuffer.size() >= kKVRHeaderSize;
}

std::size_t TKVRFrm::ComPortRead(std::span<const std::uint8_t> ReadBytes) {
    std::size_t consumed = ReadBytes.size();
    const std::weak_ptr<const bool> alive = FAlive;
    const std::uint32_t exchange = FExchange;
    Log(ReplyLine(ReadBytes));

    TErrors errors;
    if (State == sNone) errors.Include(eState);
    std::size_t expected = 0;
    switch (State) {
    case sData: expected = kKVRHeaderSize; break;
    case sDataBlock: expected = static_cast<std::size_t>(CompleteReplyLength()); break;
    case sSetProg: expected = kProgramAckCheckedLength; break;
    case sNone: expected = kNoneReplyLength; break;
    default: break;
    }
    if (expected != 0 && ReadBytes.size() != expected) errors.Include(eLength);

    switch (State) {
    case sData: consumed = HandleDataHeader(ReadBytes); break;
    case sDataBlock: consumed = HandleDataBlock(ReadBytes); break;
    case sSetProg: consumed = HandleProgramAck(ReadBytes); break;
    default: break;
    }
    if (alive.expired()) return consumed;

    if (errors.Contains(eState)) Log("Ошибка: Неверный тип данных", true);
    if (errors.Contains(eLength)) Log("Ошибка: Неверная длинна данных", true);
    if (errors.Contains(eFormat)) Log("Ошибка: Неверный формат данных", true);
    if (errors.Contains(eRange)) Log("Ошибка: Неверный диапозон данных", true);

    if (FExchange != exchange) return consumed;
    if (State == sData) {
        State = sDataBlock;
    } else if (State != sDataBlock) {
        State = sNone;
    }
    return consumed;
}

// The data header (core/data/kvr_header.h) goes into the result as it came. It is decoded here
// and nowhere else on the way: the decoded header goes with the result to OnFinished.
// No answer follows; the instrument sends the first block on its own.
std::size_t TKVRFrm::HandleDataHeader(std::span<const std::uint8_t> reply) {
    if (reply.size() < kKVRHeaderSize) return 0;
    ResultStream = std::make_unique<TMemoryStream>();
    const auto bytes = reply.first<kKVRHeaderSize>();
    const TKVRHeader header = TKVRHeader::Decode(bytes);
    if (!header.ChecksumValid) throw Exception("CRC");
    ResultStream->Write(bytes);
    FDataHeader = header;
    DataSize = static_cast<std::int32_t>(2 * header.WordCount);
    Log("Size=" + std::to_string(DataSize));

    const int year = DecodeDateTime(FClock.LocalNow()).year;
    // Only logged, but an impossible date means a garbled header: it ends the download.
    header.Start(year);
    Log(Format("Date=%d-%d-%d %d:%d", year, header.Month, header.Day, header.Hour, header.Minute));

    Log(Format("ResultStream Size=%d Length=%d", static_cast<int>(ResultStream->Position()),
               static_cast<int>(ResultStream->Size())));
    return kKVRHeaderSize;
}

// Data block: min(DataSize, 512) payload bytes and their checksum (ByteSum8), answered
// 00 (good) or FF (bad). The payload is kept either way.
std::size_t TKVRFrm::HandleDataBlock(std::span<const std::uint8_t> buffered) {
    // A block is exactly min(DataSize, 512) payload bytes and their checksum. Whatever came on top
    // of it by the time of the tick (line noise, an early start of the next block) is no part of
    // it: taken in, it would land in the recording and the checksum would be read off the wrong
    // byte. It stays buffered, as the rest of a reply does after the header.
    const auto block = static_cast<std::size_t>(std::max(CompleteReplyLength(), 1));
    const std::span<const std::uint8_t> reply = buffered.first(std::min(buffered.size(), block));
    const auto length = static_cast<std::int32_t>(reply.size());
    ++gBlocksHandled;
    Log(Format("DateBlock xxx Size=%d Length=%d", DataSize, length));
    if (gBlocksHandled % kBlockLogEvery == 0) Log(Format("DateBlock Size=%d Length=%d", DataSize, length));

    const auto payload = reply.first(reply.size() - 1);
    if (!ResultStream) ResultStream = std::make_unique<TMemoryStream>();
    ResultStream->Write(payload);
    Log("DataStream.WriteBuffer 1");
    Log("DataStream.WriteBuffer done");

    if (reply.back() == ByteSum8(payload)) {
        const std::uint8_t answer[] = {kBlockGood};
        WriteToInstrument(ComPort(), answer);
        Log("ComPort.Write done");
    } else {
        const std::uint8_t answer[] = {kBlockBad};
        WriteToInstrument(ComPort(), answer);
        Log("ComPort.Write ops crc");
    }

    DataSize -= length - 1;
    if (OnProgress) {
        const std::weak_ptr<const bool> alive = FAlive;
        const std::uint32_t exchange = FExchange;
        const auto collected = static_cast<std::int32_t>(ResultStream->Position());
        OnProgress(collected, collected + DataSize);
        if (alive.expired() || FExchange != exchange || !FRunning) return reply.size();
    }
    if (DataSize <= 0) {
        Log(Format("DateBlock Size=%d Length=%d", DataSize, length));
        Log("ParseStream2");
        Log("ParseStream2 done");
        if (OnFinished) {
            Log("Data.SaveToStream");
            Log("Data.SaveToStream done");
        }
        FinishWithResult();
    }
    return reply.size();
}

// Program acknowledgement: 4 bytes whose content is not examined.
std::size_t TKVRFrm::HandleProgramAck(std::span<const std::uint8_t> reply) {
    ResultStream = std::make_unique<TMemoryStream>();
    FDataHeader.reset();
    FinishWithResult();
    return reply.size();
}

void TKVRFrm::FinishWithResult() {
    // The stream and the header live only for the completion call, also when it throws or
    // starts the next exchange.
    const std::unique_ptr<TMemoryStream> result = std::move(ResultStream);
    const std::optional<TKVRHeader> header = std::exchange(FDataHeader, std::nullopt);
    FSMDone(result.get(), header ? &*header : nullptr, nullptr);
}

void TKVRFrm::FSMDone(TMemoryStream *stream, const TKVRHeader *header, const std::exception *error) {
    // The line may be lost on the port's report or on a write; either way the log tells why.
    if (const auto *lost = dynamic_cast<const EConnectionLost *>(error)) {
        Log("Ошибка: связь с прибором потеряна (" + lost->Reason + ")", true);
    }
    if (FComPort) {
        FComPort->SetOnRead(nullptr);
        FComPort->SetOnLost(nullptr);
    }
    FBuffer.clear();
    BufferDateTime = FClock.Now();
    TimeoutTmr.Stop();
    FComPort.reset();
    FRunning = false;
    if (OnFinished) OnFinished(stream, header, error);
}

}  // namespace velinta::kvr
