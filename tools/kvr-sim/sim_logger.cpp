#include "sim_logger.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "core/common/date_time.h"
#include "core/common/text_helpers.h"
#include "core/data/adc.h"
#include "core/data/kvr_header.h"
#include "core/protocol/kvr_frames.h"
#include "serial/write_all.h"

namespace velinta::kvrsim {
namespace {

// "0.1V", "auto"; a fixed range always has a code of 0-3.
std::string RangeText(const TKVRMeasure &measure) {
    if (!measure.FixedRange) return ADCRangeEntry(TADCRange::arAuto).Word;
    return std::string(ADCRangeEntry(static_cast<TADCRange>(measure.RangeCode)).Word) + "V";
}

// "0.5s", "continuous"; "?" for an interval code that names no period.
std::string PeriodText(const TKVRMeasure &measure, bool continuous) {
    if (continuous) return ADCPeriodEntry(TADCPeriod::apContinuous).Word;
    for (const TADCPeriodEntry &e : kADCPeriods) {
        if (e.Period != TADCPeriod::apContinuous && static_cast<unsigned>(e.Period) == measure.IntervalCode) {
            return std::string(e.Word) + "s";
        }
    }
    return "?";
}

std::string ClockText(const std::uint8_t *clock) {
    char text[64];
    std::snprintf(text, sizeof text, "%02d.%02d %02d:%02d (year mod 4 = %d)", DecodeClockDay(clock[2]),
                  DecodeClockMonth(clock[3]), DecodeClockHour(clock[1]), DecodeClockMinute(clock[0]),
                  clock[2] >> kClockDayYearShift);
    return text;
}

}  // namespace

TSimLogger::TSimLogger(int master, int slave, TRecording recording, TSimOptions options, std::FILE *report)
    : FMaster(master), FSlave(slave), FRecording(std::move(recording)), FOptions(options), FReport(report) {
    tcgetattr(FSlave, &FIdleSettings);
}

// A pty has no parity: once a client has set CLOCAL, the C library rejects the
// next client's request for even parity as not taken. So while no client holds
// the port (exclusive mode off), the slave gets back the settings it started with.
bool TSimLogger::RestoreIdleSettings() const {
    int exclusive = 0;
    if (ioctl(FSlave, TIOCGEXCL, &exclusive) != 0 || exclusive != 0) return false;
    termios current{};
    if (tcgetattr(FSlave, &current) == 0 && (current.c_cflag & CLOCAL) != 0) {
        tcsetattr(FSlave, TCSANOW, &FIdleSettings);
    }
    return true;
}

void TSimLogger::AwaitClientClose() const {
    constexpr auto kStep = std::chrono::milliseconds(5);
    constexpr auto kLimit = std::chrono::milliseconds(6000);
    for (auto waited = std::chrono::milliseconds(0); waited < kLimit; waited += kStep) {
        int queued = 0;
        const bool delivered = ioctl(FSlave, FIONREAD, &queued) != 0 || queued == 0;
        if (delivered && RestoreIdleSettings()) return;
        // A client that closes and opens again between two looks keeps the port exclusive: its
        // next request is what tells that it is there.
        pollfd p{FMaster, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(kStep.count())) > 0) return;
    }
}

bool TSimLogger::Fill(std::size_t count, std::optional<std::chrono::milliseconds> wait) {
    std::uint8_t buf[4096];
    constexpr int kIdleCheckMs = 100;
    while (FInput.size() < count) {
        pollfd p{FMaster, POLLIN, 0};
        const int ready = poll(&p, 1, wait ? static_cast<int>(wait->count()) : kIdleCheckMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) throw std::system_error(errno, std::generic_category(), "poll");
        if (ready == 0 && !wait) {
            RestoreIdleSettings();
            continue;
        }
        if (ready == 0) return false;
        const ssize_t n = read(FMaster, buf, sizeof buf);
        if (n > 0) {
            FInput.insert(FInput.end(), buf, buf + n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        } else if (n < 0 && errno == EIO) {
            // No one holds the slave open at the moment; wait for the next client.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } else {
            throw std::system_error(n < 0 ? errno : EIO, std::generic_category(), "read from pty");
        }
    }
    return true;
}

void TSimLogger::Send(std::span<const std::uint8_t> bytes) {
    // The instrument waits as long as its client takes to read.
    const int error = WriteAll(FMaster, bytes, kNoStallLimit);
    if (error != 0) throw std::system_error(error, std::generic_category(), "write to pty");
}

void TSimLogger::PauseBeforeReply() const {
    if (FOptions.Pause.count() > 0) std::this_thread::sleep_for(FOptions.Pause);
}

int TSimLogger::Run() {
    int served = 0;
    while (!FOptions.Exchanges || served < *FOptions.Exchanges) {
        Fill(kvr::kRequestLength, std::nullopt);
        const Bytes request(FInput.begin(), FInput.begin() + kvr::kRequestLength);
        FInput.erase(FInput.begin(), FInput.begin() + kvr::kRequestLength);
        std::fprintf(FReport, "request: %s\n", HexList(request).c_str());
        if (FOptions.Silent) {
            std::fprintf(FReport, "silent: no answer\n");
        } else if (request[0] == 0x00 && request[1] == kvr::kCommandGetData) {
            const TDownloadEnd end = ServeDownload();
            if (end == TDownloadEnd::HangUp) return 0;
            // A client that gave up and asked again holds the port and waits for its header: the
            // logger serves it at once, as it would any request.
            if (end == TDownloadEnd::Served) AwaitClientClose();
        } else if (request[0] == 0x00 && (request[1] & kvr::kCommandSetProgram) != 0) {
            ServeProgram(request);
            AwaitClientClose();
        } else {
            std::fprintf(FReport, "unknown request, ignored\n");
            FInput.clear();
        }
        ++served;
    }
    return 0;
}

TSimLogger::TDownloadEnd TSimLogger::ServeDownload() {
    const Bytes &payload = FRecording.Payload;
    const std::size_t blocks = (payload.size() + kvr::kBlockPayload - 1) / kvr::kBlockPayload;
    std::fprintf(FReport, "download: %zu words in %zu blocks\n", payload.size() / 2, blocks);
    PauseBeforeReply();
    Send(FRecording.Header);
    for (std::size_t i = 0; i < blocks; ++i) {
        const std::size_t from = i * kvr::kBlockPayload;
        const std::size_t to = std::min(payload.size(), from + kvr::kBlockPayload);
        Bytes block(payload.begin() + static_cast<std::ptrdiff_t>(from),
                    payload.begin() + static_cast<std::ptrdiff_t>(to));
        std::uint8_t checksum = ByteSum8(block);
        const bool corrupt = FOptions.CorruptBlock && *FOptions.CorruptBlock == static_cast<int>(i + 1);
        if (corrupt) checksum = static_cast<std::uint8_t>(checksum ^ 0xFF);
        block.push_back(checksum);
        if (i > 0) PauseBeforeReply();
        Send(block);
        if (FOptions.HangUpAfterBlocks && *FOptions.HangUpAfterBlocks == static_cast<int>(i + 1)) {
            std::fprintf(FReport, "block %zu/%zu: hang-up\n", i + 1, blocks);
            return TDownloadEnd::HangUp;
        }
        if (!Fill(1, FOptions.AnswerWait)) {
            std::fprintf(FReport, "block %zu/%zu: no answer, download abandoned\n", i + 1, blocks);
            return TDownloadEnd::Served;
        }
        if (FInput.size() > 1) {
            // More than one byte: the client gave up on this download and sent a new request.
            std::fprintf(FReport, "block %zu/%zu: a new request came instead of an answer, download abandoned\n", i + 1,
                         blocks);
            // An answer the old client sent just before it went may lie in front of the request.
            if (FInput.size() > kvr::kRequestLength) {
                FInput.erase(FInput.begin(), FInput.end() - static_cast<std::ptrdiff_t>(kvr::kRequestLength));
            }
            return TDownloadEnd::NewRequest;
        }
        const std::uint8_t answer = FInput.front();
        FInput.erase(FInput.begin());
        std::fprintf(FReport, "block %zu/%zu%s: answer %02X\n", i + 1, blocks, corrupt ? " (corrupted)" : "", answer);
    }
    std::fprintf(FReport, "download: done\n");
    return TDownloadEnd::Served;
}

// 00 80|flags measure clock(4) start(4); the acknowledgement's content is not examined.
void TSimLogger::ServeProgram(const Bytes &frame) {
    const TKVRMeasure measure = TKVRMeasure::Decode(frame[2]);
    const bool continuous = (frame[1] & kvr::kProgramFlagContinuous) != 0;
    const bool byDate = (frame[1] & kvr::kProgramFlagStartByDate) != 0;
    const std::string periodText = PeriodText(measure, continuous);
    const std::string rangeText = RangeText(measure);
    std::fprintf(FReport, "program: %s\n", HexList(frame).c_str());
    std::fprintf(FReport, "program: range %s, period %s, channels %d, clock %s, start %s\n", rangeText.c_str(),
                 periodText.c_str(), static_cast<int>(measure.Channels()), ClockText(&frame[3]).c_str(),
                 byDate ? ClockText(&frame[7]).c_str() : "manual");
    PauseBeforeReply();
    const std::uint8_t ack[kvr::kProgramAckLength] = {frame[0], frame[1], frame[2], ByteSum8(frame)};
    Send(ack);
}

}  // namespace velinta::kvrsim
