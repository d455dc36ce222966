/*
 * Sends a byte buffer by XMODEM-CRC over a file descriptor. SendByXModem first waits in
 * WaitForCrcRequest for a "C", then cuts the text into blocks and hands each packet, and then the
 * EOT, to SendUntilAcknowledged. That function writes through Send and reads the replies one byte
 * at a time through ReadByte. Every failure other than the planned hang-up surfaces as an
 * Exception.
 */
#include "xmodem_sender.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "core/common/errors.h"
#include "core/protocol/xmodem_helpers.h"
#include "serial/write_all.h"

namespace velinta::uvksim {
namespace {

using Clock = std::chrono::steady_clock;

// The receiver's way of giving up, and ours.
constexpr std::uint8_t kCan = 0x18;

void Send(int fd, std::span<const std::uint8_t> bytes) {
    const int error = WriteAll(fd, bytes, std::chrono::seconds(10));
    if (error == ETIMEDOUT) throw Exception("the line does not take our bytes");
    if (error != 0) throw Exception(std::string("write to the line failed: ") + std::strerror(error));
}

// One byte from the line, or nothing once `timeout` has passed (0: no limit).
std::optional<std::uint8_t> ReadByte(int fd, std::chrono::milliseconds timeout) {
    // The deadline is fixed once, so passes repeated after EINTR or EAGAIN do not stretch the
    // total wait.
    const auto end = Clock::now() + timeout;
    while (true) {
        // -1 makes poll wait without limit when timeout is 0.
        int wait = -1;
        if (timeout.count() > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left.count() <= 0) return std::nullopt;
            wait = static_cast<int>(left.count());
        }
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, wait);
        if (r < 0 && errno != EINTR) throw Exception(std::string("poll failed: ") + std::strerror(errno));
        // Covers EINTR and a poll timeout; after a timeout, the next pass finds no time left and
        // returns nothing.
        if (r <= 0) continue;
        std::uint8_t b = 0;
        const ssize_t n = ::read(fd, &b, 1);
        if (n == 1) return b;
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            // EIO: nobody holds the other end open yet; look again shortly.
            ::usleep(10'000);
        }
    }
}

void WaitForCrcRequest(int fd, const TSenderOptions &options, const TSenderLog &log) {
    int requests = 0;
    while (true) {
        // Each call gets the full startTimeout again, so any byte received, even noise, restarts
        // the wait for the first request.
        const auto b = ReadByte(fd, options.startTimeout);
        if (!b) throw Exception("no receiver asked for the file");
        if (*b == kNak) {
            log("checksum mode requested; this instrument sends with CRC only");
            continue;
        }
        if (*b != kCrcRequest) continue;
        ++requests;
        // With ignoredRequests 2, requests 1 and 2 are logged and skipped, and the third is
        // answered.
        if (requests <= options.ignoredRequests) {
            log("request " + std::to_string(requests) + " left unanswered");
            continue;
        }
        // Requests that piled up while we were not listening would read as NAKs.
        std::uint8_t stale[256];
        // Ends once read reports nothing left, which relies on fd being non-blocking, as main
        // makes the master.
        while (::read(fd, stale, sizeof stale) > 0) {
        }
        return;
    }
}

// Sends `frame` until the receiver answers ACK; NAK, silence and a repeated
// "C" (our first packet was lost) count as one failed try each.
void SendUntilAcknowledged(int fd, std::span<const std::uint8_t> frame, const TSenderOptions &options,
                           const TSenderLog &log, const std::string &what) {
    // With retries at 0 or less, no frame is sent at all and the two CANs go out at once.
    for (int attempt = 1; attempt <= options.retries; ++attempt) {
        Send(fd, frame);
        while (true) {
            const auto reply = ReadByte(fd, options.replyTimeout);
            if (!reply) {
                log(what + ": no answer, sending again");
                break;
            }
            if (*reply == kAck) return;
            if (*reply == kNak || *reply == kCrcRequest) {
                log(what + ": NAK, sending again");
                break;
            }
            if (*reply == kCan) throw Exception("the receiver cancelled the transfer");
            // Anything else is line noise; keep waiting for a real answer.
        }
    }
    const std::uint8_t cancel[] = {kCan, kCan};
    Send(fd, cancel);
    throw Exception(what + " was not acknowledged after " + std::to_string(options.retries) + " tries");
}

}  // namespace

bool SendByXModem(int fd, const Bytes &text, const TSenderOptions &options, const TSenderLog &log) {
    WaitForCrcRequest(fd, options, log);
    // Rounded up: with 128-byte blocks, 257 bytes give 3 blocks; an empty text gives none, so only
    // the EOT goes out.
    const std::size_t blocks = (text.size() + kBlockPayload - 1) / kBlockPayload;
    log("sending " + std::to_string(text.size()) + " bytes in " + std::to_string(blocks) + " blocks");
    for (std::size_t i = 0; i < blocks; ++i) {
        const std::size_t offset = i * kBlockPayload;
        const std::size_t length = std::min(kBlockPayload, text.size() - offset);
        const auto packet =
            BuildXModemPacket(static_cast<std::uint8_t>(i + 1), std::span(text).subspan(offset, length));
        // A hangUpAfterPackets of 0 never matches, because i + 1 starts at 1; the matching packet
        // is written once and no answer is awaited.
        if (options.hangUpAfterPackets == static_cast<int>(i + 1)) {
            Send(fd, packet);
            log("block " + std::to_string(i + 1) + " sent, hanging up");
            return false;
        }
        SendUntilAcknowledged(fd, packet, options, log, "block " + std::to_string(i + 1));
    }
    const std::uint8_t eot[] = {kEot};
    SendUntilAcknowledged(fd, eot, options, log, "EOT");
    log("done");
    return true;
}

}  // namespace velinta::uvksim
