#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "core/common/memory_stream.h"

namespace velinta::uvksim {

struct TSenderOptions {
    int ignoredRequests = 0;                         // "C" requests to leave unanswered first
    std::chrono::milliseconds replyTimeout{10'000};  // wait for ACK/NAK after a packet
    std::chrono::milliseconds startTimeout{0};       // wait for the first "C"; 0: forever
    int retries = 10;                                // tries of one packet or of the EOT
    int hangUpAfterPackets = 0;                      // stop right after sending this packet; 0: never
};

using TSenderLog = std::function<void(const std::string &line)>;

// Sends `text` over the line `fd` by XMODEM-CRC with 128-byte blocks, the
// last block filled with 0x1A. Blocks until the receiver has acknowledged the
// EOT and returns true, or returns false at once after the packet numbered
// hangUpAfterPackets, for the caller to hang up the line. Throws Exception
// when the receiver gives up or stays silent.
[[nodiscard]] bool SendByXModem(int fd, const Bytes &text, const TSenderOptions &options, const TSenderLog &log);

}  // namespace velinta::uvksim
